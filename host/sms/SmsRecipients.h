#pragma once

#include <QString>
#include <QStringList>

// The recipients of a send: the text split at every ";", each piece kept unchanged (blanks included). A piece of
// fewer than 4 characters is no number; one of more than kMaxRecipientLength characters is dropped as well, since a
// cut number would be another number.
QStringList SplitSmsRecipients(const QString& text);

constexpr int kMinRecipientLength = 4;
constexpr int kMaxRecipientLength = 1023;
