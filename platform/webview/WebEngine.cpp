#include "WebEngine.h"

#include "sys/Module.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QOpenGLContext>

#include <dlfcn.h>
#include <unistd.h>

// Qt's context that every OpenGL context shares with; the engine draws through it. Qt makes it at the start of the
// application only when Qt::AA_ShareOpenGLContexts is set, which would start OpenGL in every run of the program;
// its setter is exported by Qt GUI but not declared in a public header.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

constexpr char kEngineLibrary[] = "libzaqwebengine.so";

QOpenGLContext* s_pShareContext = nullptr;
// Whether the X11 platform was told to offer no OpenGL for the engine's start; the programs that zaq starts are not.
bool s_bPlatformOpenGLOff = false;

void SwitchOffSandboxForRoot()
{
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

bool SandboxOff()
{
    return qEnvironmentVariableIntValue("QTWEBENGINE_DISABLE_SANDBOX") != 0 ||
           qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--no-sandbox");
}

// A graphics processor shows itself to programs as a render node of the kernel's rendering manager.
bool GpuPresent()
{
    return !QDir(QStringLiteral("/dev/dri")).entryList({QStringLiteral("renderD*")}, QDir::System).isEmpty();
}

// Where no graphics processor is present, OpenGL would be emulated on the processor at a cost of some 30 MB: Qt Quick,
// which shows the engine's frames, then draws them without OpenGL. The engine still asks the X11 platform whether
// OpenGL can run on threads, and answering that loads the emulation (Mesa with LLVM, some 55 MB and 250 ms) unless the
// platform is told to offer no OpenGL; it reads that once, when it is first asked. A choice the user made stays.
void ChooseSoftwareRendering()
{
    if (GpuPresent())
        return;
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION")) {
        qputenv("QT_XCB_GL_INTEGRATION", "none");
        s_bPlatformOpenGLOff = true;
    }
}

// Once the engine has asked the platform, the programs that zaq starts need not inherit the choice.
void ForgetPlatformOpenGLOff()
{
    if (!s_bPlatformOpenGLOff)
        return;
    qunsetenv("QT_XCB_GL_INTEGRATION");
    s_bPlatformOpenGLOff = false;
}

// Chromium's switches, after the user's own. Every view shares one renderer process (the views show the program's own
// documents); without the sandbox, the zygote that starts sandboxed renderers is a process of no use.
void ChooseEngineSwitches()
{
    QByteArray switches = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    switches += " --renderer-process-limit=1";
    if (SandboxOff())
        switches += " --no-zygote";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", switches.trimmed());
}

void ReleaseShareContext()
{
    qt_gl_set_global_share_context(nullptr);
    delete s_pShareContext;
    s_pShareContext = nullptr;
}

// The engine expects the shared context to exist, even when OpenGL cannot be had or Qt Quick draws in software; a
// platform without OpenGL makes none.
void ShareOpenGLContext()
{
    if (QOpenGLContext::globalShareContext() != nullptr)
        return;
    s_pShareContext = new QOpenGLContext;
    if (!s_bPlatformOpenGLOff)
        s_pShareContext->create();
    qt_gl_set_global_share_context(s_pShareContext);
    qAddPostRoutine(ReleaseShareContext);
}

// The folder of the window layer's library, which the program's libraries share. Named by its full path, the library
// is found whatever object calls dlopen (a sanitizer's runtime does, for instance, and has no run path of ours).
QString EngineLibraryPath()
{
    const QString windowLayer = GetModuleFileName(GetModuleHandle(QStringLiteral("libzaqui.so")));
    return QFileInfo(windowLayer).dir().filePath(QString::fromLatin1(kEngineLibrary));
}

CreateWebViewProc LoadEngineLibrary()
{
    void* library = dlopen(QFile::encodeName(EngineLibraryPath()).constData(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        qWarning("The web engine cannot be loaded: %s", dlerror());
        return nullptr;
    }
    auto create = reinterpret_cast<CreateWebViewProc>(dlsym(library, kCreateWebViewExport));
    if (create == nullptr)
        qWarning("%s has no %s", kEngineLibrary, kCreateWebViewExport);
    return create;
}

CreateWebViewProc StartEngine()
{
    SwitchOffSandboxForRoot();
    ChooseEngineSwitches();
    ChooseSoftwareRendering();
    ShareOpenGLContext();
    return LoadEngineLibrary();
}

} // namespace

std::unique_ptr<IWebView> CWebEngine::CreateView(QWidget* parent, WebViewHandlers handlers)
{
    static const CreateWebViewProc s_create = StartEngine();
    if (s_create == nullptr)
        return nullptr;
    std::unique_ptr<IWebView> view(s_create(parent, std::move(handlers)));
    ForgetPlatformOpenGLOff();
    return view;
}
