/*
 * Picks how Qt Quick draws before the first window exists. It first turns multisampling off for
 * every surface. Then, on Linux under xcb or Wayland and only when the environment names no
 * backend, it reads OpenGL's renderer name through a throw-away context. When OpenGL is missing or
 * runs on the CPU, it switches to the software scene renderer. The renderer name it read is
 * returned for the log.
 */
#include "startup/SceneBackend.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSurfaceFormat>

namespace {

// The OpenGL renderer's name, read through a throw-away context; empty without OpenGL.
QString openGlRenderer() {
    QOpenGLContext context;
    if (!context.create())
        return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QString renderer = name != nullptr ? QString::fromLatin1(name) : QString();
    context.doneCurrent();
    return renderer;
}

} // namespace

// Matches by case-insensitive substring, so a name such as "llvmpipe (LLVM, 256 bits)" counts.
bool SceneBackend::isSoftwareRasterizer(const QString &glRenderer) {
    for (const char *name : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
        if (glRenderer.contains(QLatin1String(name), Qt::CaseInsensitive))
            return true;
    return false;
}

QString SceneBackend::choose() {
    // No window of ours is multisampled: antialiased edges come from the items themselves.
    QSurfaceFormat format = QSurfaceFormat::defaultFormat();
    format.setSamples(0);
    QSurfaceFormat::setDefaultFormat(format);

    // An empty return here tells the caller no probe was made, so nothing is logged.
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND"))
        return {};
#if defined(Q_OS_LINUX)
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && platform != QLatin1String("wayland"))
        return {};
    const QString renderer = openGlRenderer();
    // An empty name means no OpenGL context or surface could be made, which is treated like a CPU
    // rasteriser.
    if (renderer.isEmpty() || isSoftwareRasterizer(renderer))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return renderer;
#else
    return {};
#endif
}
