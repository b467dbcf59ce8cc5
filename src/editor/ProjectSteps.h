#pragma once

#include "app/UserInteraction.h"
#include "formats/ProjectFile.h"
#include "upload/MasterUpload.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <optional>

class MasterApproval;
class MasterPreflight;
class PreflightWindow;
class PreviewController;
class PreviewView;
class Project;
class ProjectDocument;

// The three steps of the main screen: their buttons with the "Step" labels, the multi-disc toggle
// and the recommendation link, and what a click on each step does. Step 1 loads the master, step 2
// burns a test CD, step 3 uploads the master; the screen places the controls. The steps work on
// the project and show what its rules allow; every question goes through UserInteraction.
class ProjectSteps : public juce::Button::Listener
{
public:
    // What the steps work with: the project and its document, the preview (stopped before each
    // step) with the table's selection, the preflight, the client's approval, and the screen that
    // the drive windows and the bubble open over.
    struct Parts
    {
        Project& project;
        ProjectDocument& document;
        PreviewController& preview;
        PreviewView& selection;
        MasterPreflight& preflight;
        PreflightWindow& preflightWindow;
        MasterApproval& approval;
        juce::Component& screen;
    };

    // The link shows its text in the font of the screen's small print.
    ProjectSteps (Parts parts, const juce::Font& linkFont);
    ~ProjectSteps() override;

    // Labels step 1 after the master type: "Copy CD" for an audio CD, "Open DDP Image" for a DDP
    // image, else "Load Files".
    void showMasterType (MasterType masterType);

    // Step 1; files dropped on the screen stand in for those a file chooser would give.
    void stepOne (const juce::Array<juce::File>& dropped = {});

    // Step 1 for a DDP image from a mastering studio: the folder given (dropped on the window), or
    // the one the user chooses when none is given. The master type becomes a DDP image.
    void openStudioMaster (const juce::File& folder = {});

    void stepTwo();
    void stepThree();

    // "Edit Again": after the user agreed, a master locked by its test CD can be changed again.
    void editAgain();

    // The buttons and the toggle as the project's rules allow them now.
    void showProjectState();

    void buttonClicked (juce::Button*) override;

    juce::TextButton& getStartButton() { return startButton; }
    juce::TextButton& getBurnButton() { return burnButton; }
    juce::TextButton& getUploadButton() { return uploadButton; }
    juce::ToggleButton& getMultiDiscToggle() { return multiDiscToggle; }
    juce::HyperlinkButton& getRecommendLink() { return recommendLink; }
    juce::BubbleMessageComponent* getBubble() const { return bubble.get(); }
    MasterUpload& getUpload() { return upload; }
    const MasterUpload& getUpload() const { return upload; }

private:
    void createControls (const juce::Font& linkFont);
    void showBubbleMessage (juce::Component* target, const juce::String& text);
    bool askClientDetails();
    bool importAudioDisc();
    bool exportAudioDisc();
    // Shows a drive dialog in its window, modally over the screen.
    void runDriveDialog (juce::Component& dialog, juce::DialogWindow& window, const juce::String& title);
    bool uploadMaster();
    bool deliverStudioImage();
    bool tellThePlantAgain();
    void recordDelivery();
    bool deliverPreflightReport();
    static std::optional<int> askForSlider (const juce::String& title, const juce::String& message, AlertSlider slider);

    Parts parts;
    Project& project;
    ProjectDocument& document;
    MasterUpload upload;

    juce::TextButton startButton, burnButton, uploadButton;
    juce::Label startLabel, burnLabel, uploadLabel;
    juce::ToggleButton multiDiscToggle;
    juce::HyperlinkButton recommendLink;
    std::unique_ptr<juce::BubbleMessageComponent> bubble;
    // A master that arrived at the plant while its notice failed: the project's change count then.
    std::optional<int> untoldDelivery;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectSteps)
};
