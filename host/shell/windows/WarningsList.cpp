/*
 * Keeps the warnings in order: adding one marks the list shown, clearing empties it and marks it
 * hidden.
 */
#include "WarningsList.h"

void CWarningsList::Add(const QString& text)
{
    m_entries.push_back(Entry{text, kWarningImage});
    m_bShown = true;
}

void CWarningsList::Clear()
{
    m_entries.clear();
    m_bShown = false;
}
