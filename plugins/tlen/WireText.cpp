/*
 * Free text passes through the code-page conversion and then URL encoding, and decoding undoes
 * both in reverse; whole packets only convert.
 */
#include "WireText.h"

#include "mortar/CodePage.h"
#include "mortar/UrlCodec.h"

void EncodeWireText(QString& text)
{
    text = QString::fromLatin1(lutURLEncodeA(wtoi2(text)));
}

void DecodeWireText(QString& text)
{
    text = i2tow(lutURLDecodeA(wtoi2(text)));
}

QByteArray ToWire(const QString& packet)
{
    return wtoi2(packet);
}

QString FromWire(const QByteArray& bytes)
{
    return i2tow(bytes);
}
