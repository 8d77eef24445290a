#pragma once

#include <QString>

// How the window's scene is drawn. Where OpenGL is only a software rasteriser (a virtual machine
// without a GPU, a virtual display), Qt Quick's own software renderer draws the window instead:
// it repaints only the part that changed, where the rasteriser repaints the whole window for
// every frame of every animation.
class SceneBackend {
public:
    // True for the renderer names of OpenGL done on the CPU.
    static bool isSoftwareRasterizer(const QString &glRenderer);

    // Chooses before the first window is made (needs the application object). A choice made in
    // the environment (QT_QUICK_BACKEND, QSG_RHI_BACKEND) is kept. Returns the OpenGL renderer
    // name that decided, empty when none was asked.
    static QString choose();
};
