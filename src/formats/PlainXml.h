#pragma once

#include <juce_core/juce_core.h>

// Parses XML handed to the program from outside (project and recovery files). JUCE's parser reads
// past the end of text that is not valid UTF-8 or ends inside a character reference, follows a
// document type to other files and into entities without end, and recurses once per level of
// nesting, and loops for ever on a processing instruction followed by text inside an element. So
// only plain XML reaches it: UTF-8 without NUL characters; elements with quoted attributes, text
// and comments; processing instructions only around the root element; the five named and numeric
// character references; no document type or CDATA; and no deeper nesting than asked for.
namespace PlainXml
{
// The document's root element; null for anything else.
std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& bytes, int maximumDepth);

// Whether the text (UTF-8, no byte order mark) keeps to the plain form.
bool isPlain (const char* text, size_t size, int maximumDepth);
} // namespace PlainXml
