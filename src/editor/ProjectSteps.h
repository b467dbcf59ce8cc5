#pragma once

#include "app/UserInteraction.h"
#include "formats/ProjectFile.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

class MainComponent;

// The three steps of the main screen: their buttons with the "Step" labels, the multi-disc toggle
// and the recommendation link, and what a click on each step does. Step 1 loads the master, step 2
// burns a test CD, step 3 uploads the master; the screen places the controls. Every question goes
// through UserInteraction.
class ProjectSteps : public juce::Button::Listener
{
public:
    // The link shows its text in the font of the screen's small print.
    ProjectSteps (MainComponent& screen, const juce::Font& linkFont);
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

    // The buttons, the toggle and the disc fields as the project's rules allow them now.
    void showProjectState();

    void buttonClicked (juce::Button*) override;

    juce::TextButton& getStartButton() { return startButton; }
    juce::TextButton& getBurnButton() { return burnButton; }
    juce::TextButton& getUploadButton() { return uploadButton; }
    juce::ToggleButton& getMultiDiscToggle() { return multiDiscToggle; }
    juce::HyperlinkButton& getRecommendLink() { return recommendLink; }

private:
    void createControls (const juce::Font& linkFont);
    void afterStep();
    bool mayDeliverMaster();
    bool uploadMaster();
    bool tellThePlantAgain();
    void recordDelivery();
    bool deliverPreflightReport();
    static std::optional<int> askForSlider (const juce::String& title, const juce::String& message, AlertSlider slider);

    MainComponent& screen;

    juce::TextButton startButton, burnButton, uploadButton;
    juce::Label startLabel, burnLabel, uploadLabel;
    juce::ToggleButton multiDiscToggle;
    juce::HyperlinkButton recommendLink;
    // A master that arrived at the plant while its notice failed: the project's change count then.
    std::optional<int> untoldDelivery;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProjectSteps)
};
