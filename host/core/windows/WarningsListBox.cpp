/*
 * Keeps each entry's image index on the item itself, so icons can be worked out again whenever the
 * image list changes; an index outside the current list shows no icon.
 */
#include "WarningsListBox.h"

namespace {

constexpr int kImageRole = Qt::UserRole;

} // namespace

CWarningsListBox::CWarningsListBox()
{
    setWordWrap(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

int CWarningsListBox::AddString(const QString& text, int image)
{
    auto* item = new QListWidgetItem(text, this);
    // Stored before the icon is set so SetImageList can redo every item later; the returned row is
    // the new last one, e.g. 0 for the first entry.
    item->setData(kImageRole, image);
    ShowImage(item);
    return count() - 1;
}

void CWarningsListBox::ResetContent()
{
    clear();
}

int CWarningsListBox::GetCount() const
{
    return count();
}

QString CWarningsListBox::GetText(int index) const
{
    const QListWidgetItem* entry = item(index);
    return entry != nullptr ? entry->text() : QString();
}

void CWarningsListBox::SetImageList(const QList<QIcon>& images, const QSize& size)
{
    m_images = images;
    setIconSize(size);
    for (int i = 0; i < count(); ++i)
        ShowImage(item(i));
}

void CWarningsListBox::ShowImage(QListWidgetItem* entry) const
{
    const int image = entry->data(kImageRole).toInt();
    // Index -1, or 5 with three images, gives an empty icon rather than an out-of-range read.
    entry->setIcon(image >= 0 && image < m_images.size() ? m_images[image] : QIcon());
}
