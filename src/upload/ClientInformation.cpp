#include "upload/ClientInformation.h"

#include "app/Branding.h"
#include "app/StoredSettings.h"
#include "app/UserInteraction.h"

#include <optional>

namespace ClientInformation
{
namespace
{
AlertRequest dialog (const juce::String& jobText, const juce::String& emailAddress)
{
    AlertRequest request;
    request.icon = MessageIcon::question;
    request.title = "Client Information";
    request.textFields = { { "jobsrv", "Job Number", jobText }, { "email", "Email Address", emailAddress } };
    request.note = AlertNote { "If you do not know your Job Number, please contact your "
                                   + juce::String (Branding::plantName) + " representative by phone or email.",
                               330, 72 };
    request.buttons = { { "Ok", 1, AlertButton::Key::returnKey }, { "Cancel", 0, AlertButton::Key::escapeKey } };
    return request;
}

// What must be right before the dialog may close; the message when something is not.
std::optional<std::pair<juce::String, juce::String>> problemWith (const juce::String& jobText,
                                                                  const juce::String& email)
{
    if (jobText.isEmpty() || email.isEmpty())
        return std::pair<juce::String, juce::String> { "Error!", "Please enter a value in all fields." };

    if (! isUsableJobText (jobText))
        return std::pair<juce::String, juce::String> {
            "Invalid job number!",
            "\"" + jobText
                + "\" cannot be a job number. Please enter it as letters and digits, a dash, the disc count "
                  "(for example AB12345-2)."
        };

    if (! juce::URL::isProbablyAnEmailAddress (email))
        return std::pair<juce::String, juce::String> { "Invalid email address!",
                                                       "Please enter a valid email address." };
    return std::nullopt;
}
} // namespace

bool isUsableJobText (const juce::String& jobText)
{
    const auto job = jobText.upToFirstOccurrenceOf ("-", false, false);
    for (const auto c : jobText)
        if (c < 0x20 || c == 0x7f || c == '/' || c == '\\')
            return false;
    return job.isNotEmpty() && ! job.startsWithChar ('.');
}

void parseJobText (const juce::String& jobText, ClientDetails& details)
{
    details.jobNumber = jobText.upToFirstOccurrenceOf ("-", false, false);
    details.serverNumber =
        jobText.containsChar ('-') ? jobText.fromFirstOccurrenceOf ("-", false, false).getIntValue() : 0;
}

bool ask (ClientDetails& details)
{
    auto& ui = UserInteraction::current();
    auto& settings = StoredSettings::getInstance()->getProps();

    // After a refusal the dialog comes back with what was typed.
    juce::String typedJob, typedEmail = settings.getValue ("email", {});
    for (;;)
    {
        const auto reply = ui.runAlert (dialog (typedJob, typedEmail));
        if (reply.result != 1)
            return false;

        typedJob = reply.fields["jobsrv"];
        typedEmail = reply.fields["email"];
        const auto jobText = typedJob.trim().toUpperCase();
        const auto email = typedEmail.trim().toLowerCase();

        if (const auto problem = problemWith (jobText, email))
        {
            ui.showMessage (MessageIcon::warning, problem->first, problem->second, "OK");
            continue;
        }

        parseJobText (jobText, details);
        details.emailAddress = email;
        settings.setValue ("email", email);
        return true;
    }
}
} // namespace ClientInformation
