#pragma once

// What the command line knows of the terminal it runs in.
namespace Terminal
{
enum class Stream
{
    input,
    output,
    errors
};

// Whether the stream is a terminal (not a file or a pipe).
bool isTerminal (Stream stream);

// The columns of the terminal that shows the errors stream; 80 when it cannot tell.
int width();
} // namespace Terminal
