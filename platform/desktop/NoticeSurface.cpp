#include "platform/desktop/NoticeSurface.h"

#include "platform/desktop/LayerSurface.h"

#include <QRegion>
#include <QWidget>
#include <QWindow>

WindowNoticeSurface::WindowNoticeSurface(QWidget *content) : NoticeSurface(content), content_(content) {}

void WindowNoticeSurface::present(const QRect &band, double opacity)
{
    if (!content_)
        return;
    content_->setMask(QRegion(band));
    content_->update(); // the rows that just came into view have never been painted
    content_->setWindowOpacity(opacity);
}

bool WindowNoticeSurface::startSystemMove()
{
    return content_ && content_->windowHandle() && content_->windowHandle()->startSystemMove();
}

NoticeSurface *MakeNoticeSurface(QWidget *content)
{
    if (LayerSurface::available()) {
        // Shown, as far as the program is concerned, but drawn only on the layer.
        content->setAttribute(Qt::WA_DontShowOnScreen);
        return new LayerSurface(content, content);
    }
    return new WindowNoticeSurface(content);
}
