#include "editor/CDTextView.h"

#include "support/MainScreenFixture.h"

namespace
{
class CDTextWindow : public ShownMainScreenFixture
{
public:
    void SetUp() override
    {
        ShownMainScreenFixture::SetUp();
        openShown();
        loadFiles (makeFiles ({ 400, 400, 400 }));
        screen->getProject().clearUndoHistory();
    }

    // Opens the window as the user does and acts in it while it is open, on the display so that
    // the keyboard focus moves as it does for the user.
    void inWindow (std::function<void (CDTextView&)> act, bool fromMenu = false)
    {
        bool opened = false;
        ui.whileDialogIsOpen (
            [&] (juce::Component& content)
            {
                auto& view = dynamic_cast<CDTextView&> (content);
                view.addToDesktop (juce::ComponentPeer::windowIsTemporary);
                view.setVisible (true);
                TestHelpers::pumpMessages (50);
                act (view);
                opened = true;
            });
        if (fromMenu)
            screen->getCommands().perform (
                juce::ApplicationCommandTarget::InvocationInfo (MainCommands::cdTextCommand));
        else
            click (screen->getDiscFields().getCDTextButton());
        EXPECT_TRUE (opened);
    }

    // Text changes reach the cell's listeners through the message loop, as typing does.
    static void type (juce::TextEditor& cell, const juce::String& text)
    {
        cell.setText (text, juce::sendNotification);
        TestHelpers::pumpMessages (20);
    }

    static void press (juce::TextEditor& cell, const juce::KeyPress& key)
    {
        cell.keyPressed (key);
        TestHelpers::pumpMessages (20);
    }

    IndexItem& trackStart (int track) { return *disc().getTrackStart (track); }
};

TEST_F (CDTextWindow, TypedTextsReachTheDiscAsUndoableEditsAndMovesFollowTheKeys)
{
    const auto euro = juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9 \xe2\x82\xac"));
    inWindow (
        [&] (CDTextView& view)
        {
            auto* composer = view.getCellEditor (2, CDTextSheet::composerColumn);
            ASSERT_NE (composer, nullptr);
            composer->grabKeyboardFocus();
            const auto emptyGauge = view.getGaugeFill();
            type (*composer, "Johann Sebastian Bach, arranged for the plant");
            EXPECT_GT (view.getGaugeFill(), emptyGauge); // the gauge follows the typing
            EXPECT_TRUE (view.getGaugeText().startsWith ("CD-Text: ")) << view.getGaugeText();
            EXPECT_TRUE (view.getGaugeText().endsWith (" of 256 packs"));

            // Return takes the text and moves down; Tab moves on along the row.
            press (*composer, juce::KeyPress (juce::KeyPress::returnKey));
            EXPECT_EQ (trackStart (2).composer, "Johann Sebastian Bach, arranged for the plant");
            EXPECT_EQ (view.getSelectedRow(), 3);
            EXPECT_EQ (view.getSelectedColumn(), CDTextSheet::composerColumn);
            press (*view.getCellEditor (3, CDTextSheet::composerColumn), juce::KeyPress (juce::KeyPress::tabKey));
            EXPECT_EQ (view.getSelectedColumn(), CDTextSheet::arrangerColumn);
            press (*view.getCellEditor (3, CDTextSheet::arrangerColumn), juce::KeyPress (juce::KeyPress::upKey));
            EXPECT_EQ (view.getSelectedRow(), 2);

            // A character the CD-Text cannot hold is marked as typed and never reaches the disc.
            auto* title = view.getCellEditor (3, CDTextSheet::titleColumn);
            title->grabKeyboardFocus();
            const auto titleBefore = trackStart (3).title;
            type (*title, euro);
            EXPECT_EQ (title->getTooltip(), "Only ISO 8859-1 characters accepted.");
            EXPECT_EQ (view.getProblemText(), "Only ISO 8859-1 characters accepted.");
            press (*title, juce::KeyPress (juce::KeyPress::returnKey));
            EXPECT_EQ (trackStart (3).title, titleBefore);
            type (*title, euro.dropLastCharacters (2));
            EXPECT_EQ (title->getTooltip(), "");
            press (*title, juce::KeyPress (juce::KeyPress::returnKey));
            EXPECT_EQ (trackStart (3).title, euro.dropLastCharacters (2));

            // A block of cells from a spreadsheet pasted at a cell; a column copied as lines.
            juce::SystemClipboard::copyTextToClipboard ("Alpha\tA\r\nBeta\tB\r\n");
            auto* first = view.getCellEditor (1, CDTextSheet::titleColumn);
            first->grabKeyboardFocus();
            press (*first, juce::KeyPress ('V', juce::ModifierKeys::commandModifier, 0));
            EXPECT_EQ (trackStart (1).title + "/" + trackStart (1).performer + "/" + trackStart (2).title + "/"
                           + trackStart (2).performer,
                       "Alpha/A/Beta/B");
            view.selectCell (1, CDTextSheet::titleColumn);
            click (view.getCopyColumnButton());
            EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(),
                       disc().title + "\nAlpha\nBeta\n" + euro.dropLastCharacters (2));

            // The disc's genre from the list; then the composer for all tracks, undone as one.
            view.getChoice (CDTextSheet::genreColumn)->setText ("Classical", juce::sendNotification);
            TestHelpers::pumpMessages (20);
            EXPECT_EQ (disc().genreCode, 5); // the genre table's code of classical music
            view.selectCell (2, CDTextSheet::composerColumn);
            click (view.getApplyToAllButton());
            for (int track = 1; track <= 3; ++track)
                EXPECT_EQ (trackStart (track).composer, "Johann Sebastian Bach, arranged for the plant") << track;
            click (view.getUndoButton());
            EXPECT_EQ (trackStart (1).composer, "");
            EXPECT_EQ (trackStart (2).composer, "Johann Sebastian Bach, arranged for the plant");
            EXPECT_EQ (view.getCellEditor (1, CDTextSheet::composerColumn)->getText(), "");

            // A text typed when the window closes is taken.
            auto* message = view.getCellEditor (3, CDTextSheet::messageColumn);
            message->grabKeyboardFocus();
            type (*message, "Last words");
        });
    EXPECT_EQ (trackStart (3).message, "Last words");

    // The composer, the title, the pasted block, the genre and the message typed last: the change
    // for all tracks was undone.
    EXPECT_EQ (undoNames(), juce::StringArray ({ "Change CD text data", "Change CD text data", "Change CD text data",
                                                 "Change CD text data", "Change CD text data" }));
}

TEST_F (CDTextWindow, ALockedProjectIsShownAndNeverEdited)
{
    trackStart (1).songwriter = "Written";
    screen->getProject().restoreStage (ProjectStage::testCdBurned, true); // as a reopened proofed master
    inWindow (
        [&] (CDTextView& view)
        {
            auto* songwriter = view.getCellEditor (1, CDTextSheet::songwriterColumn);
            ASSERT_NE (songwriter, nullptr);
            EXPECT_EQ (songwriter->getText(), "Written");
            EXPECT_TRUE (songwriter->isReadOnly());
            EXPECT_FALSE (view.getChoice (CDTextSheet::languageColumn)->isEnabled());
            EXPECT_FALSE (view.getApplyToAllButton().isEnabled());
            EXPECT_FALSE (view.getPasteButton().isEnabled());
            EXPECT_FALSE (view.getBlockBar().getAddButton().isEnabled());
            view.getBlockBar().getAddButton().onClick();
            view.selectCell (1, CDTextSheet::songwriterColumn);
            view.getApplyToAllButton().onClick();
        },
        true);
    EXPECT_EQ (trackStart (2).songwriter, "");
    EXPECT_EQ (disc().getCDTextBlockCount(), 1);
    EXPECT_TRUE (undoNames().isEmpty());
}

// The block bar adds a block and shows it; the sheet then edits that block's texts, checked against
// its character set as they are typed.
TEST_F (CDTextWindow, ABlockAddedInTheBarTakesItsOwnTextsInItsCharacterSet)
{
    trackStart (1).title = "Caf" + juce::String::charToString (0xe9);
    inWindow (
        [&] (CDTextView& view)
        {
            auto& bar = view.getBlockBar();
            bar.getAddButton().triggerClick();
            TestHelpers::pumpMessages (20);
            EXPECT_EQ (bar.getBlockChoice().getText(), "Block 1: German (ISO 8859-1)"); // English is block 0's
            EXPECT_EQ (view.getCellEditor (1, CDTextSheet::titleColumn)->getText(), "");

            bar.getCharacterSetChoice().setSelectedId (CDTextBlock::ascii + 1, juce::sendNotificationSync);
            EXPECT_EQ (bar.getBlockChoice().getText(), "Block 1: German (ASCII)");
            auto* title = view.getCellEditor (1, CDTextSheet::titleColumn);
            title->grabKeyboardFocus();
            type (*title, "Gr" + juce::String::charToString (0xfc) + "n");
            const juce::String notASCII ("Only ASCII characters accepted: this block's character set is ASCII, \""
                                         + juce::String::charToString (0xfc) + "\" is not in it.");
            EXPECT_EQ (title->getTooltip(), notASCII);
            EXPECT_EQ (view.getProblemText(), notASCII);
            press (*title, juce::KeyPress (juce::KeyPress::returnKey));
            EXPECT_EQ (CDItem::getTrackTexts (trackStart (1), 1).title, "");
            type (*title, "Gruen");
            press (*title, juce::KeyPress (juce::KeyPress::returnKey));
            EXPECT_EQ (CDItem::getTrackTexts (trackStart (1), 1).title, "Gruen");

            // Block 0 keeps its character set: an ASCII block 0 could not hold its title.
            bar.getBlockChoice().setSelectedItemIndex (0, juce::sendNotificationSync);
            EXPECT_EQ (view.getCellEditor (1, CDTextSheet::titleColumn)->getText(), trackStart (1).title);
            bar.getCharacterSetChoice().setSelectedId (CDTextBlock::ascii + 1, juce::sendNotificationSync);
            EXPECT_EQ (view.getProblemText(),
                       "The block cannot be written in ASCII. Track 1, Title: Only ASCII characters accepted: this "
                       "block's character set is ASCII, \""
                           + juce::String::charToString (0xe9) + "\" is not in it.");
            EXPECT_EQ (disc().characterCode, CDTextBlock::iso8859_1);
            EXPECT_EQ (bar.getCharacterSetChoice().getSelectedId(), CDTextBlock::iso8859_1 + 1);
        });
    EXPECT_EQ (undoNames(),
               juce::StringArray ({ "Add CD-Text block", "Change CD-Text character set", "Change CD text data" }));
}
} // namespace
