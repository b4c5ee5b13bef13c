#pragma once

#include <QString>

#include <functional>

class CWndFileTransfers;

// The file-transfer services of the plug-in interface: "ZAQ/FTInitTransfer", "ZAQ/FTPrepareWnd", "ZAQ/FTAddFile",
// "ZAQ/FTDrop" and "ZAQ/FTAskForConfirmation", and updateTransfer, which "ZAQ/FTInitTransfer" writes into each
// transfer record. They act on the transfer window object that `window` answers (null before the main window
// exists, when they answer 0, or 2 for the question). Any thread may call them: the question and the showing of the
// window run on the user-interface thread, the caller waiting for the answer. Once the program's exit has begun the
// question is not shown and answers 2, as does a question that ended without its yes or no.
void registerFileTransferServices(std::function<CWndFileTransfers*()> window);

// Shows the folder question and answers 6, 7 or 2 with the folder it ends with. The program's shows CWndFileFolder;
// tests put their own.
using FolderQuestion = std::function<int(const QString& text, QString& folder)>;
void SetFolderQuestion(FolderQuestion question);
