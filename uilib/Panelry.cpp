#include "Panelry.h"

#include "Resources.h"

namespace {

constexpr UINT kNavigationBackgroundId = 1000;

// Loading and unloading of the library: its module handle is noted and its resources join the resource chain,
// where the windows of every module find them; they leave it again when the library is unloaded.
class LibraryFrame
{
public:
    LibraryFrame() : m_module(ModuleFromAddress(reinterpret_cast<const void*>(&uiInitialize)))
    {
        RegisterResource(m_module, RT_PNG, kNavigationBackgroundId, QStringLiteral(":/panelry/png/1000.png"));
    }
    ~LibraryFrame() { UnregisterModuleResources(m_module); }

    HINSTANCE Module() const { return m_module; }

private:
    HINSTANCE m_module;
};

const LibraryFrame& Frame()
{
    static const LibraryFrame frame;
    return frame;
}

// Registers the resources when the library is loaded, as its entry point does.
[[maybe_unused]] const LibraryFrame& g_loaded = Frame();

} // namespace

HINSTANCE PanelryInstance()
{
    return Frame().Module();
}

int uiInitialize()
{
    return 1;
}

const char16_t* uiGetVersionString()
{
    return u"Pry.ZAQ v2.0";
}
