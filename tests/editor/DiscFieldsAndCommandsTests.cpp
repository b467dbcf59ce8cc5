/*
 * Drives the shown main screen's disc fields and its commands as a user would, through focus
 * changes, typed text, key presses and performed commands. Results are read from the disc, the
 * undo history, tooltips and a scripted interaction. DiscFields loads one file and shows the MCN
 * field. Edits are checked as the text changes and reach the disc only when focus leaves a valid
 * field or Return is pressed. Commands builds a real main window and borrows its main component as
 * the screen, so TearDown must give that pointer up before the window is destroyed.
 */
#include "app/Branding.h"
#include "app/InstructionsView.h"
#include "app/MainWindow.h"
#include "app/StoredSettings.h"

#include "support/MainScreenFixture.h"

namespace
{
class DiscFields : public ShownMainScreenFixture
{
public:
    void SetUp() override
    {
        ShownMainScreenFixture::SetUp();
        openShown();
        loadFiles (makeFiles ({ 400 }));
        // The MCN field is made visible for the tests that type into it.
        screen->getMcnEditor().setVisible (true);
    }

    // Types into a field as a user does: every change is checked as it happens.
    void type (juce::TextEditor& field, const juce::String& text)
    {
        // Focus comes first, so the field commits later when focus moves away.
        focus (field);
        field.insertTextAtCaret (text);
        // Pumping runs the pending messages, so the field is read after its checks have run.
        TestHelpers::pumpMessages (20);
    }

    void replace (juce::TextEditor& field, const juce::String& text)
    {
        focus (field);
        // Selecting all makes the insert replace the whole text.
        field.selectAll();
        field.insertTextAtCaret (text);
        TestHelpers::pumpMessages (20);
    }

    // A red outline is the invalid mark. A wrong check digit shows orange instead and does not
    // count as invalid here.
    static bool markedInvalid (juce::TextEditor& field)
    {
        return field.findColour (juce::TextEditor::focusedOutlineColourId) == juce::Colours::red;
    }
};

TEST_F (DiscFields, TheTwelfthDigitBringsTheCheckDigit)
{
    auto& mcn = screen->getMcnEditor();
    // The twelve digits weighted 1, 3, 1, 3 and so on sum to 92, so 8 is appended and selected,
    // ready to be typed over.
    type (mcn, "123456789012");
    EXPECT_EQ (mcn.getText(), "1234567890128");
    EXPECT_EQ (mcn.getHighlightedRegion(), juce::Range<int> (12, 13));
    EXPECT_FALSE (markedInvalid (mcn));

    // Deleting it again leaves twelve digits, marked invalid, and nothing is appended.
    mcn.setHighlightedRegion ({ 12, 13 });
    mcn.deleteBackwards (false);
    TestHelpers::pumpMessages (20);
    EXPECT_EQ (mcn.getText(), "123456789012");
    EXPECT_TRUE (markedInvalid (mcn));
}

TEST_F (DiscFields, AWrongCheckDigitIsMarkedAndNamedButMayBeLeft)
{
    auto& mcn = screen->getMcnEditor();
    replace (mcn, "4006381333932"); // EAN-13: the weighted sum of the first twelve digits gives 1
    EXPECT_FALSE (markedInvalid (mcn));
    // Orange marks a wrong check digit that may still be committed, and the tooltip names the
    // right digit.
    EXPECT_EQ (mcn.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colours::orange);
    EXPECT_EQ (mcn.getTooltip(), "The check digit of the UPC/EAN 4006381333932 is 1, not 2.");

    // Moving focus away commits the number as typed.
    focus (*screen);
    EXPECT_EQ (disc().mcn, "4006381333932");
    EXPECT_EQ (mcn.getTooltip(), "The check digit of the UPC/EAN 4006381333932 is 1, not 2.");

    replace (mcn, "4006381333931");
    EXPECT_NE (mcn.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colours::orange);
    // With the right digit, the tooltip is just the number.
    EXPECT_EQ (mcn.getTooltip(), "4006381333931");
}

TEST_F (DiscFields, TheMcnIsCheckedWithoutItsHyphensButStoredWithThem)
{
    auto& mcn = screen->getMcnEditor();
    // 14 digits, 26 digits and letters are invalid. Hyphens are dropped before checking, so
    // 12-34567-89012-8 is checked as 1234567890128, whose check digit 8 is right.
    for (auto [text, valid] : { std::pair { "12345678901234", false },
                                { "12345678901234567890123456", false },
                                { "12345678901AB", false },
                                { "", true },
                                { "12-34567-89012-8", true } })
    {
        replace (mcn, text);
        EXPECT_EQ (markedInvalid (mcn), ! valid) << text;
    }

    focus (*screen);
    // The committed value keeps its hyphens and is recorded as one undo step.
    EXPECT_EQ (disc().mcn, "12-34567-89012-8");
    EXPECT_EQ (undoNames().strings.getLast(), "Change disc MCN");
}

TEST_F (DiscFields, TitlesAreCheckedAsTheyAreTyped)
{
    auto& title = screen->getAlbumTitleEditor();
    // 160 characters pass and 161 fail; a tab is refused as a control character.
    for (auto [text, valid] : { std::pair { juce::String::repeatedString ("x", 160), true },
                                { juce::String::repeatedString ("x", 161), false },
                                { juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")), true },
                                { juce::String (juce::CharPointer_UTF8 ("\xe2\x82\xac")), false },
                                { juce::String ("a\tb"), false } })
    {
        replace (title, text);
        EXPECT_EQ (markedInvalid (title), ! valid) << text;
    }

    // The fields show block 0: in ASCII they take what the CD-Text window takes there.
    disc().characterCode = CDTextBlock::ascii;
    replace (title, "Cafe~");
    EXPECT_FALSE (markedInvalid (title));
    replace (title, juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
    EXPECT_TRUE (markedInvalid (title));
}

TEST_F (DiscFields, AnInvalidFieldKeepsTheFocusAndRecordsNothing)
{
    auto& title = screen->getAlbumTitleEditor();
    const auto before = undoNames();

    // Focus cannot leave a field marked invalid, and nothing reaches the disc or the undo history.
    replace (title, juce::String::repeatedString ("x", 161));
    focus (*screen);
    EXPECT_TRUE (title.hasKeyboardFocus (false));
    EXPECT_EQ (disc().title, "");
    EXPECT_EQ (undoNames(), before);

    replace (title, "Album");
    focus (*screen);
    EXPECT_FALSE (title.hasKeyboardFocus (false));
    EXPECT_EQ (disc().title, "Album");
    EXPECT_EQ (undoNames().strings.getLast(), "Change disc title");
    // A valid commit adds exactly one undo step.
    EXPECT_EQ (undoNames().size(), before.size() + 1);

    // Leaving a field unchanged records nothing.
    focus (title);
    focus (*screen);
    EXPECT_EQ (undoNames().size(), before.size() + 1);

    // Undo shows the old title in the field.
    screen->getProject().undo();
    EXPECT_EQ (title.getText(), "");
}

TEST_F (DiscFields, ReturnCommitsTheField)
{
    auto& performer = screen->getAlbumPerformerEditor();
    replace (performer, "Artist");
    // Return commits the field: the value, its undo step and the tooltip all follow.
    performer.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    TestHelpers::pumpMessages (20);
    EXPECT_EQ (disc().performer, "Artist");
    EXPECT_EQ (undoNames().strings.getLast(), "Change disc performer");
    EXPECT_EQ (performer.getTooltip(), "Artist");
}

// The fields' component also spans their labels: the gaps between the fields still belong to the
// screen, whose click takes the focus and so commits a field.
TEST_F (DiscFields, TheGapsBetweenTheFieldsBelongToTheScreen)
{
    auto& title = screen->getAlbumTitleEditor();
    auto& performer = screen->getAlbumPerformerEditor();
    // The fields sit in a child component of their own, not directly on the screen.
    const auto* fields = title.getParentComponent();
    ASSERT_NE (fields, screen.get());

    const auto gapTop = title.getBottom(), gapBottom = performer.getY();
    ASSERT_GT (gapBottom, gapTop);
    // Three points in the gap are tested: left of the title, inside its span and at its last
    // column. Each must hit the screen itself.
    for (const auto x : { title.getX() - 2, title.getX() + 10, title.getRight() - 1 })
    {
        const auto point = screen->getLocalPoint (fields, juce::Point<int> (x, (gapTop + gapBottom) / 2));
        EXPECT_EQ (screen->getComponentAt (point), screen.get()) << x;
    }
    // A point inside the title field still reaches the field.
    EXPECT_EQ (screen->getComponentAt (screen->getLocalPoint (&title, juce::Point<int> (5, 5))), &title);
}

//==================================================================================================
class Commands : public MainScreenFixture
{
public:
    void SetUp() override
    {
        MainScreenFixture::SetUp();
        ui.answerAlert (0);
        window = std::make_unique<MainWindow> ("Orvane Inc. (Demo) Tavlo");
        screen.reset (window->getMainComponent()); // the window owns it: see TearDown
    }

    void TearDown() override
    {
        // release gives up the pointer without deleting it, since resetting the window deletes its
        // main component.
        screen.release();
        window.reset();
        MainScreenFixture::TearDown();
    }

    // Fills a command's info the way the command manager asks for it; the flags carry isDisabled.
    juce::ApplicationCommandInfo info (juce::CommandID id)
    {
        juce::ApplicationCommandInfo result (id);
        screen->getCommands().getCommandInfo (id, result);
        return result;
    }

    std::unique_ptr<MainWindow> window;
};

TEST_F (Commands, TheMenusHoldTheirCommands)
{
    EXPECT_EQ (screen->getCommands().getMenuBarNames(), juce::StringArray ({ "File", "Tools", "Edit", "Help" }));

    const auto ids = [this] (int menu)
    {
        juce::Array<int> result;
        const auto popup = screen->getCommands().getMenuForIndex (menu, {});
        for (juce::PopupMenu::MenuItemIterator item (popup); item.next();)
            result.add (item.getItem().itemID);
        return result;
    };
    // 0: the "Open Recent" menu or a separator; "Quit" follows the last one where the application
    // registers it.
    EXPECT_EQ (ids (0),
               juce::Array<int> ({ 0x2008, 0x2009, 0, 0, 0x200a, 0x200b, 0, 0x2011, 0x200c, 0, 0x200e, 0x200f, 0 }));
    // Tools, Edit and Help. Tools holds audio settings, a separator, then DDP, CUE/WAV, PQ sheet
    // and preflight. Edit holds undo and redo, then CD-Text after a separator. Help holds
    // instructions and about.
    EXPECT_EQ (ids (1), juce::Array<int> ({ 0x2000, 0, 0x2005, 0x2006, 0x2007, 0x200d }));
    EXPECT_EQ (ids (2), juce::Array<int> ({ 0x2003, 0x2004, 0, 0x2010 }));
    EXPECT_EQ (ids (3), juce::Array<int> ({ 0x2001, 0x2002 }));
    // There is no fifth menu.
    EXPECT_TRUE (ids (4).isEmpty());

    juce::Array<juce::CommandID> all;
    screen->getCommands().getAllCommands (all);
    // Every command ID from 0x2000 to 0x2011 is offered, in order.
    EXPECT_EQ (
        all, juce::Array<juce::CommandID> ({ 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                             0x2009, 0x200a, 0x200b, 0x200c, 0x200d, 0x200e, 0x200f, 0x2010, 0x2011 }));
    EXPECT_EQ (info (0x200e).shortName, "Export Approval Page...");
    EXPECT_EQ (info (0x2010).shortName, "CD-Text...");
    EXPECT_EQ (info (0x200f).shortName, "Record Approval...");
    EXPECT_EQ (info (0x2011).shortName, "Edit Again");
    EXPECT_EQ (info (0x2011).description, "Makes a proofed master editable again.");

    struct Expected
    {
        int id;
        const char *name, *description;
    };
    for (const auto& e :
         { Expected { 0x2000, "Audio Settings", "Change audio settings" },
           Expected { 0x2001, "Instructions", "Show the instructions" }, Expected { 0x2002, "About", "Show about box" },
           Expected { 0x2003, "Undo", "Undoes the last operation." },
           Expected { 0x2004, "Redo", "Redoes the last operation." },
           Expected { 0x2005, "Open DDP Image...", "Open a DDP image folder as the master" },
           Expected { 0x2006, "Export CUE/WAV...", "Write the disc as a CUE sheet with WAV files" },
           Expected { 0x2007, "PQ Sheet...", "Show the PQ sheet of the master and save it as PDF" },
           Expected { 0x200d, "Preflight...", "Check the master against the plant's rules and measure its audio" } })
    {
        const auto i = info (e.id);
        EXPECT_EQ (i.shortName, e.name);
        EXPECT_EQ (i.description, e.description);
        // Each command checked in this loop sits in the General category.
        EXPECT_EQ (i.categoryName, "General");
    }

    const auto command = juce::ModifierKeys::commandModifier;
    // Undo is Command+Z; redo has two keys, Command+Shift+Z and Command+Y.
    EXPECT_EQ (info (0x2003).defaultKeypresses, juce::Array<juce::KeyPress> ({ juce::KeyPress ('z', command, 0) }));
    EXPECT_EQ (info (0x2004).defaultKeypresses,
               juce::Array<juce::KeyPress> ({ juce::KeyPress ('z', command | juce::ModifierKeys::shiftModifier, 0),
                                              juce::KeyPress ('y', command, 0) }));
}

TEST_F (Commands, KeysReachUndoAndRedoButNotWhileThePreviewPlays)
{
    loadFiles (makeFiles ({ 400 }));
    ASSERT_EQ (disc().items.size(), 1);
    // After a load there is something to undo but nothing to redo.
    EXPECT_TRUE ((info (0x2003).flags & juce::ApplicationCommandInfo::isDisabled) == 0);
    EXPECT_TRUE ((info (0x2004).flags & juce::ApplicationCommandInfo::isDisabled) != 0);

    auto& mappings = *window->getCommandManager().getKeyMappings();
    const auto command = juce::ModifierKeys::commandModifier;

    // Keys go through the window's key mappings as a real press would; pumping runs the command
    // before the disc is read.
    mappings.keyPressed (juce::KeyPress ('z', command, 0), screen.get());
    TestHelpers::pumpMessages (30);
    EXPECT_TRUE (disc().items.isEmpty());

    mappings.keyPressed (juce::KeyPress ('y', command, 0), screen.get());
    TestHelpers::pumpMessages (30);
    EXPECT_EQ (disc().items.size(), 1);

    // While the preview timer runs every command is inactive.
    screen->getPreview().startTimer (40);
    // Audio settings, instructions, about, undo and redo are all disabled while the preview timer
    // runs.
    for (int id = 0x2000; id <= 0x2004; ++id)
        EXPECT_TRUE ((info (id).flags & juce::ApplicationCommandInfo::isDisabled) != 0) << id;
    mappings.keyPressed (juce::KeyPress ('z', command, 0), screen.get());
    TestHelpers::pumpMessages (30);
    EXPECT_EQ (disc().items.size(), 1);
    // The timer is stopped so it does not run past the test.
    screen->getPreview().stopTimer();
}

TEST_F (Commands, TheAudioSettingsAreStoredWhenTheDialogCloses)
{
    auto& settings = StoredSettings::getInstance()->getProps();
    // A stale value proves that closing the dialog replaces the stored state.
    settings.setValue ("audioDeviceState", "<stale/>");

    bool holdsSelector = false;
    juce::Rectangle<int> size;
    // The callback looks into the dialog while it is open: its first child must be the device
    // selector and its content must be 500 by 450.
    ui.whileDialogIsOpen (
        [&] (juce::Component& content)
        {
            holdsSelector =
                dynamic_cast<juce::AudioDeviceSelectorComponent*> (content.getChildComponent (0)) != nullptr;
            size = content.getLocalBounds();
        });

    screen->getCommands().perform (juce::ApplicationCommandTarget::InvocationInfo (0x2000));

    ASSERT_EQ (ui.getCalls ("dialog").size(), 1u);
    EXPECT_EQ (ui.getCalls ("dialog")[0].title, "Audio Settings");
    EXPECT_TRUE (holdsSelector);
    EXPECT_EQ (size, juce::Rectangle<int> (500, 450));

    // The device manager's state replaces the stored one, and the file is written at once.
    EXPECT_NE (settings.getValue ("audioDeviceState"), "<stale/>");
    // Reading the file itself shows that the settings were saved at once, not only held in memory.
    const auto written = settings.getFile().loadFileAsString();
    EXPECT_TRUE (written.contains ("audioDeviceState"));
    EXPECT_FALSE (written.contains ("stale"));
}

TEST_F (Commands, TheAboutBoxAndTheInstructions)
{
    int width = 0;
    ui.whileDialogIsOpen ([&] (juce::Component& content) { width = content.getWidth(); });

    screen->getCommands().perform (juce::ApplicationCommandTarget::InvocationInfo (0x2002));
    EXPECT_EQ (ui.getCalls ("dialog").back().title, "About");
    EXPECT_EQ (width, 680);

    // The instructions come with the program, in a window of their own that finds words; the same
    // instructions on the web are a click away.
    juce::String shown;
    juce::StringArray found;
    ui.whileDialogIsOpen (
        [&] (juce::Component& content)
        {
            auto* view = dynamic_cast<InstructionsView*> (&content);
            ASSERT_NE (view, nullptr);
            shown = view->getTextView().getText();
            const auto selection = [view]
            {
                const auto region = view->getTextView().getHighlightedRegion();
                return view->getTextView().getTextInRange (region) + "@" + juce::String (region.getStart());
            };
            // Setting the text finds the first match at once. Find moves to the next match, and an
            // absent word shows Not found.
            view->getSearchField().setText ("isrc"); // found as it is typed
            TestHelpers::pumpMessages (20);
            found.add (selection());
            view->getFindButton().triggerClick();
            TestHelpers::pumpMessages (20);
            found.add (selection());
            view->getSearchField().setText ("zebra");
            TestHelpers::pumpMessages (20);
            found.add (view->getSearchResult().getText());
            // The web button asks to open the instructions' address, which is recorded as a url
            // call.
            view->getWebButton().triggerClick();
            TestHelpers::pumpMessages (20);
        });
    screen->getCommands().perform (juce::ApplicationCommandTarget::InvocationInfo (0x2001));
    EXPECT_EQ (ui.getCalls ("dialog").back().title, "Instructions");
    for (const auto* heading :
         { "THE THREE STEPS", "MASTER TYPES", "PROJECTS", "TEST CDS", "DELIVERY", "KEYBOARD SHORTCUTS" })
        EXPECT_TRUE (shown.contains (heading)) << heading;
    // The expected selections are each match's text plus its start, found without regard to case.
    const auto first = shown.indexOfIgnoreCase ("isrc"), second = shown.indexOfIgnoreCase (first + 1, "isrc");
    EXPECT_EQ (found,
               juce::StringArray (shown.substring (first, first + 4) + "@" + juce::String (first),
                                  shown.substring (second, second + 4) + "@" + juce::String (second), "Not found"));
    ASSERT_EQ (ui.getCalls ("url").size(), 1u);
    const auto address = ui.getCalls ("url")[0].text;
    EXPECT_EQ (address, Branding::instructionsUrl);
    // With a browser available, no message is shown.
    EXPECT_TRUE (ui.getCalls ("message").empty());

    // Without a browser the user is told, and given the address.
    ui.setBrowserAvailable (false);
    screen->getCommands().perform (juce::ApplicationCommandTarget::InvocationInfo (0x2001));
    // Only the text from the last warning on is compared, so earlier summaries do not matter.
    EXPECT_EQ (ui.getSummaries().joinIntoString ("\n").fromLastOccurrenceOf ("Warning!: ", true, false),
               "Warning!: The instructions could not be opened: no web browser was found.\n\nThey are at " + address);

    // An ID outside the command set is not performed.
    EXPECT_FALSE (screen->getCommands().perform (juce::ApplicationCommandTarget::InvocationInfo (0x3000)));
}
} // namespace
