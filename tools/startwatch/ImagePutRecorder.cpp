/*
 * Records when any X client sends a core PutImage or an MIT-SHM ShmPutImage request, and which
 * drawable it targets. Start creates a RECORD context for all clients on a control connection and
 * enables it asynchronously on a second, data connection. The caller then waits on Descriptor and
 * calls TakeRecorded, which passes each intercepted request through OnIntercepted to Note. Note
 * appends the drawable and the time to m_puts in arrival order, and FirstPutInto searches that
 * list.
 */
#include "ImagePutRecorder.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <X11/Xproto.h>

namespace {

// The minor opcode of ShmPutImage within MIT-SHM.
constexpr int kShmPutImageMinor = 3;
// Both requests carry the destination drawable right after their four-byte header.
constexpr unsigned kDrawableOffset = 4;

// Reads the drawable id from the raw request bytes, and byte-swaps it when the client's byte order
// differs from this program's.
unsigned long DrawableOf(const XRecordInterceptData& data)
{
    uint32_t drawable = 0;
    std::memcpy(&drawable, data.data + kDrawableOffset, sizeof drawable);
    return data.client_swapped != 0 ? __builtin_bswap32(drawable) : drawable;
}

} // namespace

CImagePutRecorder::~CImagePutRecorder()
{
    // The data connection's recording reply ends only once the server has disabled the context, so that must reach
    // the server before the data connection's close waits for its last reply.
    if (m_context != 0) {
        XRecordDisableContext(m_pControl, m_context);
        XRecordFreeContext(m_pControl, m_context);
        XSync(m_pControl, False);
    }
    if (m_pData != nullptr)
        XCloseDisplay(m_pData);
    if (m_pControl != nullptr)
        XCloseDisplay(m_pControl);
}

bool CImagePutRecorder::Start()
{
    // Two connections are used: once enabled, the data connection carries only recorded data, so
    // the context is created and later disabled on the other one. If Start returns false, the
    // destructor closes whichever connections did open.
    m_pControl = XOpenDisplay(nullptr);
    m_pData = XOpenDisplay(nullptr);
    if (m_pControl == nullptr || m_pData == nullptr) {
        std::fprintf(stderr, "zaq-startwatch: cannot open the display\n");
        return false;
    }
    int major = 0;
    int minor = 0;
    if (XRecordQueryVersion(m_pControl, &major, &minor) == 0) {
        std::fprintf(stderr, "zaq-startwatch: the X server lacks the RECORD extension\n");
        return false;
    }
    int firstEvent = 0;
    int firstError = 0;
    XQueryExtension(m_pControl, "MIT-SHM", &m_nShmOpcode, &firstEvent, &firstError);

    XRecordRange* ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
    ranges[0]->core_requests = {X_PutImage, X_PutImage};
    int count = 1;
    // A ShmPutImage range is added only for a positive opcode; otherwise only core PutImage is
    // recorded.
    if (m_nShmOpcode > 0) {
        const auto opcode = static_cast<unsigned char>(m_nShmOpcode);
        ranges[1]->ext_requests.ext_major = {opcode, opcode};
        ranges[1]->ext_requests.ext_minor = {kShmPutImageMinor, kShmPutImageMinor};
        count = 2;
    }
    XRecordClientSpec everyone = XRecordAllClients;
    m_context = XRecordCreateContext(m_pControl, 0, &everyone, 1, ranges, count);
    XFree(ranges[0]);
    XFree(ranges[1]);
    // Makes sure the context exists on the server before the data connection enables it.
    XSync(m_pControl, False);
    if (m_context == 0 ||
        XRecordEnableContextAsync(m_pData, m_context, OnIntercepted, reinterpret_cast<XPointer>(this)) == 0) {
        std::fprintf(stderr, "zaq-startwatch: cannot record the display's requests\n");
        return false;
    }
    return true;
}

int CImagePutRecorder::Descriptor() const
{
    return ConnectionNumber(m_pData);
}

void CImagePutRecorder::TakeRecorded()
{
    // Runs OnIntercepted for each recorded request already received; call it when Descriptor is
    // readable.
    XRecordProcessReplies(m_pData);
}

std::optional<CImagePutRecorder::Clock::time_point> CImagePutRecorder::FirstPutInto(unsigned long window) const
{
    // m_puts is in arrival order, so the first match is the earliest put.
    for (const ImagePut& put : m_puts) {
        if (put.drawable == window)
            return put.time;
    }
    return std::nullopt;
}

void CImagePutRecorder::OnIntercepted(XPointer self, XRecordInterceptData* data)
{
    reinterpret_cast<CImagePutRecorder*>(self)->Note(*data);
    // Note keeps only the drawable and the time, so the intercepted data can be freed at once.
    XRecordFreeData(data);
}

void CImagePutRecorder::Note(const XRecordInterceptData& data)
{
    // data_len counts four-byte units, so two are needed to reach the drawable: 2 units is 8
    // bytes. Replies and other categories are skipped.
    if (data.category != XRecordFromClient || data.data_len * 4 < kDrawableOffset + 4)
        return;
    const unsigned char* request = data.data;
    const bool corePut = request[0] == X_PutImage;
    const bool shmPut = request[0] == m_nShmOpcode && request[1] == kShmPutImageMinor;
    if (corePut || shmPut)
        m_puts.push_back({DrawableOf(data), Clock::now()});
}
