/*
 * Splits the recipients text at each ";" and keeps only pieces whose length lies within
 * kMinRecipientLength and kMaxRecipientLength.
 */
#include "SmsRecipients.h"

QStringList SplitSmsRecipients(const QString& text)
{
    QStringList recipients;
    for (const QString& piece : text.split(u';')) {
        if (piece.size() >= kMinRecipientLength && piece.size() <= kMaxRecipientLength)
            recipients.append(piece);
    }
    return recipients;
}
