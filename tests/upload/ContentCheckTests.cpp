#include "upload/ContentCheck.h"
#include "upload/TransferRate.h"

#include <gtest/gtest.h>

// What each kind of server announces decides how files are checked, and how it is asked. The
// replies are those of ProFTPD's mod_digest and of servers that name the file before the digest.
TEST (ContentCheck, TheServersFeaturesChooseTheCheckAndItsCommands)
{
    struct Case
    {
        juce::StringArray features;
        bool readBack;
        juce::String check;
        juce::StringArray commands;
        juce::String reply, digest;
    };

    const juce::String md5 = "930785ec01981ba80040e70a9267a866";
    for (const auto& c : {
             Case { { "EPSV", "HASH CRC32;MD5;SHA-1*;SHA-256;SHA-512;", "XMD5" },
                    false,
                    "MD5 (HASH)",
                    { "OPTS HASH MD5", "HASH F" },
                    "213 MD5 0-100000 " + md5 + " F",
                    md5 },
             Case { { "HASH SHA-256*" }, true, "SHA-256 (HASH)", { "HASH F" }, "213 MD5 0-1 " + md5 + " F", {} },
             Case { { "XSHA1", "XMD5" }, false, "MD5 (XMD5)", { "XMD5 F" }, "250 " + md5.toUpperCase(), md5 },
             Case { { "XSHA256" }, false, "SHA-256 (XSHA256)", { "XSHA256 F" }, "550 F: No such file", {} },
             Case { { "XMD5" }, false, "MD5 (XMD5)", { "XMD5 F" }, "251 F " + md5, md5 },
             Case { { "SIZE" }, true, "MD5 read back", {}, {}, {} },
             Case { { "SIZE" }, false, "size", {}, {}, {} },
         })
    {
        const auto check = ContentCheck::choose (c.features, c.readBack);
        EXPECT_EQ (check.describe(), c.check) << c.features.joinIntoString (",");
        if (c.commands.isEmpty())
            continue;
        EXPECT_EQ (check.commandsFor ("F"), c.commands) << c.check;
        EXPECT_EQ (check.digestIn ({ c.reply.substring (0, 3).getIntValue(), { c.reply } }).value_or (juce::String()),
                   c.digest)
            << c.reply;
    }
}

TEST (TransferRate, SpeedAndTimeLeftAsTheWindowShowsThem)
{
    EXPECT_EQ (TransferRate::describe (42.1e6, 842'000'000), "42.1 MB/s, 0:20 left");
    EXPECT_EQ (TransferRate::describe (850.0e3, 850'000 * 125), "850 kB/s, 2:05 left");
    EXPECT_EQ (TransferRate::describe (100.0e3, 100'000 * 3725), "100 kB/s, 1:02:05 left");

    TransferRate rate;
    rate.add (0.0, 0);
    rate.add (1.0, 1'000'000);
    rate.add (2.0, 3'000'000);
    EXPECT_DOUBLE_EQ (rate.bytesPerSecond(), 1.5e6);
}
