#pragma once

#include <QString>

// Where the XML library's lines go (a damaged file kept aside, a failed write, a backup restored): a procedure that
// the library's user sets once, the host its log sink, a plug-in the host's log service. While none is set, lines are
// dropped. Any thread may log; the procedure must take lines from any thread.
using XmlLogProc = void (*)(const QString& tag, const QString& text, int level);

// Null drops the lines again.
void SetXmlLogProc(XmlLogProc proc);

void XmlLog(const QString& tag, const QString& text, int level);
