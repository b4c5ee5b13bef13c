/*
 * Makes and empties one row picture: construction copies the picture and its store name, and Clear
 * releases the picture and resets the rectangle and the name.
 */
#include "MyNodeIcon.h"

CMyNodeIcon::CMyNodeIcon(const CxImage& picture, const QString& name) : name(name), picture(picture) {}

CMyNodeIcon::~CMyNodeIcon() = default;

void CMyNodeIcon::Clear()
{
    picture.Destroy();
    rectangle = QRect();
    name.clear();
}
