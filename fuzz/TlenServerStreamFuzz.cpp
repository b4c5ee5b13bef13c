// What a client sends on the Tlen stream, read by the Tlen test server. The first byte gives the size of the pieces
// the rest arrives in (1 to 256).
//
// Checks: every packet and opening is text that begins with "<" and ends with ">"; nothing follows an error or the
// stream's end; and a stream read whole without error is read the same in pieces.
#include "FuzzFail.h"
#include "StreamReader.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

std::vector<StreamReader::Item> Read(const QByteArray& stream, qsizetype piece)
{
    StreamReader reader;
    std::vector<StreamReader::Item> items;
    for (qsizetype at = 0; at < stream.size(); at += piece) {
        const bool over = !items.empty() && (items.back().kind == StreamReader::Item::Error ||
                                             items.back().kind == StreamReader::Item::End);
        std::vector<StreamReader::Item> more = reader.Feed(stream.mid(at, piece));
        if (over && !more.empty())
            Fail("items after an error or the end");
        for (StreamReader::Item& item : more)
            items.push_back(std::move(item));
    }
    return items;
}

void CheckTexts(const std::vector<StreamReader::Item>& items)
{
    for (const StreamReader::Item& item : items) {
        const bool element = item.kind == StreamReader::Item::Opening || item.kind == StreamReader::Item::Packet;
        if (element && (!item.text.startsWith('<') || !item.text.endsWith('>')))
            Fail("a packet's text is no element");
    }
}

bool HasError(const std::vector<StreamReader::Item>& items)
{
    return !items.empty() && items.back().kind == StreamReader::Item::Error;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const qsizetype piece = data[0] + 1;
    const QByteArray stream(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const std::vector<StreamReader::Item> whole = Read(stream, stream.size() + 1);
    const std::vector<StreamReader::Item> pieces = Read(stream, piece);
    CheckTexts(whole);
    CheckTexts(pieces);
    if (HasError(whole))
        return 0;
    if (whole.size() != pieces.size())
        Fail("pieces give other items");
    for (size_t index = 0; index < whole.size(); ++index) {
        if (whole[index].kind != pieces[index].kind || whole[index].text != pieces[index].text)
            Fail("pieces give other items");
    }
    return 0;
}
