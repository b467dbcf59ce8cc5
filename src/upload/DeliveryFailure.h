#pragma once

#include "upload/FTPSession.h"

// What a failed command of a delivery means: whether trying again may help, and what the customer
// is told.
namespace DeliveryFailure
{
// A broken or stalled connection, a server that is briefly gone, or one that gave up a transfer
// (4xx): trying again may succeed. A refusal (login, no room, no permission) will not, nor a
// server that spoke as it dropped the connection in words a secure connection kept from us: it
// ended the transfer on purpose, and sending it all again would most likely end the same way.
bool isWorthRetrying (const FTPSession& session);

// The message for a command that failed while `activity` ("sending IMAGE.DAT") went on, after so
// many attempts; fileName names the file it concerned, if any. It ends with the server's reply.
juce::String describe (const FTPSession& session, const juce::String& fileName, const juce::String& activity,
                       int attempts);
} // namespace DeliveryFailure
