#pragma once

// Records, through the X server's RECORD extension, when any client puts an image into a drawable: the core PutImage
// request and MIT-SHM's ShmPutImage, the two ways a Qt program flushes a painted window to the screen. A program's
// first image put into its mapped top-level window is the end of its first paint.

#include <chrono>
#include <optional>
#include <vector>

#include <X11/Xlib.h>
#include <X11/extensions/record.h>

class CImagePutRecorder
{
public:
    using Clock = std::chrono::steady_clock;

    CImagePutRecorder() = default;
    ~CImagePutRecorder();
    CImagePutRecorder(const CImagePutRecorder&) = delete;
    CImagePutRecorder& operator=(const CImagePutRecorder&) = delete;

    // Opens the two connections RECORD needs and starts recording every client; false with a message on standard
    // error when the display cannot be opened or lacks RECORD.
    bool Start();
    // The connection whose readiness means recorded requests are waiting for TakeRecorded.
    int Descriptor() const;
    void TakeRecorded();
    // When the first image was put into `window`, as far as recorded so far.
    std::optional<Clock::time_point> FirstPutInto(unsigned long window) const;

private:
    struct ImagePut
    {
        unsigned long drawable;
        Clock::time_point time;
    };

    static void OnIntercepted(XPointer self, XRecordInterceptData* data);
    void Note(const XRecordInterceptData& data);

    Display* m_pControl = nullptr;
    Display* m_pData = nullptr;
    XRecordContext m_context = 0;
    int m_nShmOpcode = -1;
    std::vector<ImagePut> m_puts;
};
