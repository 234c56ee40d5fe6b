// Centring a window as the window manager frames it.
#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QTimer>
#include <optional>

class QRect;
class QWidget;

// Centres a window, frame included, on the desktop (all screens together) or on its screen. Qt
// places and sizes a window's client area and the frame is known only once the window manager
// has framed the window, so Place() first treats the window as frameless and corrects when its
// frame appears, until the framed window stands where it should. Before the window is framed the
// user has nothing to grab, so every move until then is the window manager's; once the window has
// settled in its frame it is left alone for good.
class CentredPlacement : public QObject {
    Q_OBJECT

public:
    enum class Area { Desktop, Screen };

    // With an outer size the window is given that size, frame included; without, it keeps its
    // own client size. Owned by window.
    CentredPlacement(QWidget* window, Area area, std::optional<QSize> outerSize);

    // Places the window now and watches for its frame; called as it is shown, once its size is
    // settled and before it is mapped.
    void Place();

    // Whether the window may still be moved: true from Place() until the window has settled in
    // its frame (or the window manager gave it none in time); never again after that.
    bool Placing() const { return poll_.isActive(); }

private:
    void PlaceWithFrame(const QMargins& frame);
    void CorrectForFrame();
    bool StandsWhereItShould() const;
    QRect AreaGeometry() const;

    QWidget* window_;
    Area area_;
    std::optional<QSize> outerSize_;
    QSize clientSize_;
    QPoint outerTopLeft_;
    QTimer poll_;
    int polls_ = 0;
    QMargins lastFrame_;
    int steadyPolls_ = 0;
    int corrections_ = 0;
    int settledPolls_ = 0;
};

// TForm1's placement: the outer size outerSize, centred on the desktop when first shown.
void PlaceCentredOnDesktop(QWidget* window, QSize outerSize);
