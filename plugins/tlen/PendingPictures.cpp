/*
 * Keeps the pictures in a vector behind one mutex, which every method holds for its whole body.
 * Records are shared pointers, so a record found here stays alive after another thread removes it.
 */
#include "PendingPictures.h"

#include <algorithm>

void CPendingPictures::Add(std::shared_ptr<PendingPicture> picture)
{
    std::lock_guard guard(m_lock);
    m_pictures.push_back(std::move(picture));
}

std::shared_ptr<PendingPicture> CPendingPictures::Find(const QString& idt) const
{
    std::lock_guard guard(m_lock);
    const auto found =
        std::find_if(m_pictures.begin(), m_pictures.end(),
                     [&idt](const std::shared_ptr<PendingPicture>& picture) { return picture->idt == idt; });
    return found != m_pictures.end() ? *found : nullptr;
}

void CPendingPictures::RemovePendingPicture(const std::shared_ptr<PendingPicture>& picture)
{
    std::lock_guard guard(m_lock);
    // Removes every entry that holds this same pointer, matched by identity, not by idt.
    m_pictures.erase(std::remove(m_pictures.begin(), m_pictures.end(), picture), m_pictures.end());
}

size_t CPendingPictures::Count() const
{
    std::lock_guard guard(m_lock);
    return m_pictures.size();
}
