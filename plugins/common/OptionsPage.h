#pragma once

#include "Wnd.h"
#include "zaq/zaqOptions.h"

#include <QString>

#include <functional>

// Copies `text` into a host record's fixed buffer of `capacity` characters, cut to fit and always ended.
void CopyToBuffer(const QString& text, char16_t* buffer, qsizetype capacity);

// What a plug-in's options page does beyond what every page does with the host's page events.
template <class Page> struct OptionsPageSteps
{
    QString title;
    QString description;
    // Makes and loads the page at its first showing; null when it cannot be made.
    std::function<Page*(const zaqOptionsPageEvent&)> make;
    std::function<void(Page&)> save;
    // Optional: after the page was shown (to name its icon).
    std::function<void(zaqOptionsPageEvent&)> shown;
    // Optional: before the page goes for good.
    std::function<void()> destroyed;
};

template <class Page> void DestroyOptionsPage(Page*& page)
{
    if (page == nullptr)
        return;
    if (page->GetSafeHwnd() != nullptr)
        page->DestroyWindow();
    delete page;
    page = nullptr;
}

// Answers one of the host's page events: the page is made at its first showing and kept in the event's page record.
template <class Page> int32_t AnswerOptionsPageEvent(zaqOptionsPageEvent* event, const OptionsPageSteps<Page>& steps)
{
    if (event == nullptr || event->page == nullptr)
        return 0;
    CopyToBuffer(steps.title, event->title, ZAQ_OPTIONS_TITLE_LENGTH);
    CopyToBuffer(steps.description, event->description, ZAQ_OPTIONS_DESCRIPTION_LENGTH);
    auto* page = reinterpret_cast<Page*>(event->page->userData);
    switch (event->action) {
    case zaqOptionsShow:
        if (page == nullptr)
            page = steps.make(*event);
        if (page != nullptr) {
            page->MoveWindow(event->x, event->y, event->cx, event->cy);
            page->ShowWindow(SW_SHOW);
            if (steps.shown)
                steps.shown(*event);
        }
        break;
    case zaqOptionsHide:
        if (page != nullptr)
            page->ShowWindow(SW_HIDE);
        break;
    case zaqOptionsSaveAndDestroy:
        if (page != nullptr)
            steps.save(*page);
        DestroyOptionsPage(page);
        break;
    case zaqOptionsSave:
        if (page != nullptr)
            steps.save(*page);
        break;
    case zaqOptionsDestroy:
        if (steps.destroyed)
            steps.destroyed();
        DestroyOptionsPage(page);
        break;
    case zaqOptionsMove:
        if (page != nullptr)
            page->MoveWindow(event->x, event->y, event->cx, event->cy);
        break;
    default:
        break;
    }
    event->page->userData = reinterpret_cast<uintptr_t>(page);
    return 0;
}
