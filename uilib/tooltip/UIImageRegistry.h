#pragma once

#include <QImage>

#include <cstdint>
#include <map>

// The images that the writer of a tip text lends to the markup by number ("<ximage handle=N>", and the "handle"
// attributes of "bmp" and "icon"). Only a number that Add gave out and that was not removed names an image; any
// other number names nothing, so a text can never make the markup read memory it names. The writer keeps each
// image alive until it removes it, at the latest when the tip goes.
class CUIImageRegistry
{
public:
    using Handle = std::uint64_t;

    // The number to write into the text for this image (never 0).
    Handle Add(const QImage* image);
    void Remove(Handle handle);
    void Clear();

    // The image registered under the number, or null.
    const QImage* Find(Handle handle) const;

private:
    std::map<Handle, const QImage*> m_images;
    Handle m_next = 1;
};
