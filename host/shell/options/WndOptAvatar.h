#pragma once

#include "HostOptionsPage.h"

#include "XImage.h"

class CAvatarPreview;

// The page "ZAQ/OPage/Avatar" ("Awatary", template 147): the current profile's own square avatar, chosen from a
// file or removed. Saving writes "_avatar.png" into the profile folder and tells the plug-ins through
// "ZAQ/OnAvatarChanged" with the file's SHA-1 and MD5 texts.
class CWndOptAvatar : public CHostOptionsPage
{
public:
    static constexpr UINT IDD = 147;
    static constexpr UINT IDC_PREVIEW = 1007;
    static constexpr UINT IDC_BROWSE = 1044;
    static constexpr UINT IDC_REMOVE = 1002;
    // The side of a stored avatar; a larger picture is resampled to it.
    static constexpr int kAvatarSide = 110;

    explicit CWndOptAvatar(CWnd* parent);
    ~CWndOptAvatar() override;

    BOOL OnInitDialog() override;
    void OptionsLoad() override;
    void OptionsSave() override;

    // "&Przeglądaj...": the chosen file becomes the edited picture when it is a readable, square picture.
    void OnBrowse();
    // Takes the picture at `path` (its case kept); false, with a box for the user, when it is refused.
    bool TakePicture(const QString& path);
    void OnRemove();

    const CxImage& Picture() const { return m_picture; }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnDestroy() override;

private:
    CAvatarPreview* Preview() const;
    void ShowPicture();
    void SaveAvatar();
    void RemoveAvatar();

    CxImage m_picture;
};
