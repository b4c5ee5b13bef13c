#pragma once

#include <QString>

#include <cstdint>

// Paths that come from peers, made safe before the host proposes or opens them.

// A peer's sender as one folder name: Unicode format characters are dropped, separators and control characters
// become "_", and so do "." and ".."; an empty sender gives "_".
QString SenderAsFolderName(const QString& sender);
// The proposed folder with every "%from%" replaced by the sender's folder name.
QString ProposedFolder(const QString& folder, const QString& sender);
// The folder ending with '/', unless it is empty.
QString WithTrailingSeparator(const QString& folder);

// What opening a row may open: `folder` joined with a peer's `name` only when the result, resolved, lies inside the
// folder; a row without a folder (a sending transfer) opens `name` as given. Empty when nothing may be opened.
QString OpenablePath(const QString& folder, const QString& name);

enum class FolderCopy
{
    Copied,
    NoRoom,     // capacity of 0 or less: nothing written
    DoesNotFit, // the buffer holds an empty string
};
// Copies the folder and its terminating zero into a buffer of `capacity` characters plus the zero; a folder that
// does not fit is never cut into another path.
FolderCopy CopyFolderBack(const QString& folder, char16_t* buffer, int32_t capacity);
