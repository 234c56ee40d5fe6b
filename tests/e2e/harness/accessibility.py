"""Reads the program's widgets back through AT-SPI. Import only after DesktopSession.start()."""

import warnings

# pyatspi calls libatspi's older names for the component and text interfaces.
warnings.filterwarnings("ignore", category=DeprecationWarning, message=r"Atspi\.")

import pyatspi  # noqa: E402

# A call into the program waits while its GUI thread is busy (a request to a board that never
# answers blocks it until the driver gives up); bound that wait well below D-Bus's 25 s.
pyatspi.setTimeout(5000, 10000)


def registry_answers():
    try:
        pyatspi.Registry.getDesktop(0).childCount
        return True
    except Exception:
        return False


def fresh(accessible):
    """Drops what libatspi cached about an object, so a poll sees the program's current state."""
    try:
        accessible.clear_cache()
    except Exception:
        pass
    return accessible


def children(accessible):
    fresh(accessible)
    try:
        return [child for child in accessible if child is not None]
    except Exception:
        return []


def descendants(accessible):
    found = []
    for child in children(accessible):
        found.append(child)
        found.extend(descendants(child))
    return found


def role(accessible):
    try:
        return accessible.getRoleName()
    except Exception:
        return ""


def name(accessible):
    try:
        return accessible.name or ""
    except Exception:
        return ""


def application_of(pids):
    """The accessible application run by one of the given process ids, or None."""
    for application in children(pyatspi.Registry.getDesktop(0)):
        try:
            if application.get_process_id() in pids:
                return application
        except Exception:
            continue
    return None


def text_of(accessible):
    try:
        text = accessible.queryText()
        return text.getText(0, text.characterCount)
    except NotImplementedError:
        return name(accessible)


def centre_of(accessible):
    """The object's centre in screen pixels, where a real click lands on it."""
    extents = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


def left_edge(accessible):
    return accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x
