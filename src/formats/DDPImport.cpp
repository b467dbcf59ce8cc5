#include "disc/CDItem.h"
#include "formats/DDPReader.h"

bool CDItem::importDDP (juce::File folder, juce::BlowFish* runCipher)
{
    return DDPReader (*this, folder, runCipher).read();
}
