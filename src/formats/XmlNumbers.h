#pragma once

#include <juce_core/juce_core.h>

#include <limits>

// Reads whole-number attributes of an element strictly: an attribute that is missing, is no
// decimal number or lies outside its range spoils the whole element, so that a damaged file is
// refused instead of read as zeros.
class XmlNumbers
{
public:
    explicit XmlNumbers (const juce::XmlElement& elementToRead) : element (elementToRead) {}

    juce::int64 get (const char* name, juce::int64 minimum = std::numeric_limits<juce::int64>::min(),
                     juce::int64 maximum = std::numeric_limits<juce::int64>::max())
    {
        const auto text = element.getStringAttribute (name);
        const auto digits = text.startsWithChar ('-') ? text.substring (1) : text;

        if (digits.isEmpty() || digits.length() > 18 || ! digits.containsOnly ("0123456789"))
        {
            valid = false;
            return 0;
        }

        const auto value = text.getLargeIntValue();
        valid = valid && value >= minimum && value <= maximum;
        return value;
    }

    bool getFlag (const char* name)
    {
        const auto text = element.getStringAttribute (name);
        valid = valid && (text == "true" || text == "false");
        return text == "true";
    }

    // A flag that later versions added: absent means false.
    bool getOptionalFlag (const char* name) { return element.hasAttribute (name) && getFlag (name); }

    bool allValid() const { return valid; }

private:
    const juce::XmlElement& element;
    bool valid = true;
};
