#pragma once

#include <QIcon>
#include <QListWidget>
#include <QString>

// The list control of the warnings window, with the calls the window makes on it: strings with an index into the
// window's image list. A plain list widget stands here until the owner-drawn list box takes its place.
class CWarningsListBox : public QListWidget
{
public:
    CWarningsListBox();

    int AddString(const QString& text, int image);
    void ResetContent();
    int GetCount() const;
    QString GetText(int index) const;
    // The images the entries' indexes refer to, all of one size.
    void SetImageList(const QList<QIcon>& images, const QSize& size);

private:
    void ShowImage(QListWidgetItem* item) const;

    QList<QIcon> m_images;
};
