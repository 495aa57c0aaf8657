"""The X server as the benchmarks see it, through Xlib and the XTest
extension by ctypes: windows found by name, a region of the screen read
back as it is shown, and keys sent as the server's own input."""

import ctypes
import ctypes.util

_x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
_xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")

_Window = ctypes.c_ulong


class _XImage(ctypes.Structure):
    # The leading fields of Xlib's XImage, enough to read the pixels.
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p),
                ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int)]


_x11.XOpenDisplay.restype = ctypes.c_void_p
_x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
_x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
_x11.XDefaultRootWindow.restype = _Window
_x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
_x11.XQueryTree.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(_Window),
                            ctypes.POINTER(_Window), ctypes.POINTER(ctypes.POINTER(_Window)),
                            ctypes.POINTER(ctypes.c_uint)]
_x11.XFetchName.argtypes = [ctypes.c_void_p, _Window, ctypes.POINTER(ctypes.c_char_p)]
_x11.XFree.argtypes = [ctypes.c_void_p]
_x11.XGetImage.restype = ctypes.POINTER(_XImage)
_x11.XGetImage.argtypes = [ctypes.c_void_p, _Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                           ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
_x11.XGetSubImage.restype = ctypes.POINTER(_XImage)
_x11.XGetSubImage.argtypes = [ctypes.c_void_p, _Window, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                              ctypes.POINTER(_XImage), ctypes.c_int, ctypes.c_int]
_x11.XTranslateCoordinates.argtypes = [ctypes.c_void_p, _Window, _Window, ctypes.c_int,
                                       ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_int), ctypes.POINTER(_Window)]
_x11.XSetInputFocus.argtypes = [ctypes.c_void_p, _Window, ctypes.c_int, ctypes.c_ulong]
_x11.XStringToKeysym.restype = ctypes.c_ulong
_x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
_x11.XKeysymToKeycode.restype = ctypes.c_ubyte
_x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
_x11.XFlush.argtypes = [ctypes.c_void_p]
_x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
_xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                    ctypes.c_ulong]

# Windows come and go while they are looked for: the library may replace
# the game's first window with another. Xlib's own error handler ends the
# process on the first BadWindow, and with it every cleanup; this one notes
# the error, and the call that caused it reports failure.
_ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_x11.XSetErrorHandler.restype = ctypes.c_void_p
_x11.XSetErrorHandler.argtypes = [_ErrorHandler]
_errors = []


@_ErrorHandler
def _note_error(display, event):
    _errors.append(event)
    return 0


_x11.XSetErrorHandler(_note_error)

_ALL_PLANES = 0xFFFFFFFF
_Z_PIXMAP = 2
_REVERT_TO_PARENT = 2


class Display:
    def __init__(self, name):
        self.handle = _x11.XOpenDisplay(name.encode())
        if not self.handle:
            raise OSError("cannot open display %s" % name)
        self.root = _x11.XDefaultRootWindow(self.handle)
        self.images = {}  # an image to read into for each size of box

    def close(self):
        if self.handle:
            _x11.XCloseDisplay(self.handle)
            self.handle = None

    def window_named(self, name):
        """A top-level window whose name is `name`, or None."""
        root, parent = _Window(), _Window()
        children = ctypes.POINTER(_Window)()
        count = ctypes.c_uint()
        if not _x11.XQueryTree(self.handle, self.root, ctypes.byref(root), ctypes.byref(parent),
                               ctypes.byref(children), ctypes.byref(count)):
            return None
        found = None
        try:
            for i in range(count.value):
                text = ctypes.c_char_p()
                if _x11.XFetchName(self.handle, children[i], ctypes.byref(text)) and text.value:
                    title = text.value.decode("latin-1")
                    _x11.XFree(text)
                    if title == name:
                        found = children[i]
        finally:
            if children:
                _x11.XFree(children)
        return found

    def origin(self, window):
        """Where the window's top-left pixel lies on the screen, or None
        once the window is gone."""
        x, y, child = ctypes.c_int(), ctypes.c_int(), _Window()
        if not _x11.XTranslateCoordinates(self.handle, window, self.root, 0, 0, ctypes.byref(x),
                                          ctypes.byref(y), ctypes.byref(child)):
            return None
        return x.value, y.value

    def pixels(self, x, y, w, h):
        """The screen's pixels of the box as shown, row after row: what
        any window there shows, read from the server."""
        image = self.images.get((w, h))
        if image is None:
            image = _x11.XGetImage(self.handle, self.root, x, y, w, h, _ALL_PLANES, _Z_PIXMAP)
            if not image:
                raise OSError("XGetImage failed")
            self.images[(w, h)] = image
        elif not _x11.XGetSubImage(self.handle, self.root, x, y, w, h, _ALL_PLANES, _Z_PIXMAP,
                                   image, 0, 0):
            raise OSError("XGetSubImage failed")
        image = image.contents
        data = ctypes.string_at(image.data, image.bytes_per_line * image.height)
        if image.bits_per_pixel == 32 and image.depth == 24:
            # The fourth byte of a pixel is no colour: its value depends on
            # how the window was drawn (the server keeps what the library
            # wrote) and on which of the calls above read it.
            data = bytearray(data)
            pad = 3 if image.byte_order == 0 else 0
            data[pad::4] = bytes(len(data) // 4)
            data = bytes(data)
        return data

    def focus(self, window):
        _x11.XSetInputFocus(self.handle, window, _REVERT_TO_PARENT, 0)
        _x11.XSync(self.handle, 0)

    def keycode(self, name):
        return _x11.XKeysymToKeycode(self.handle, _x11.XStringToKeysym(name.encode()))

    def key(self, keycode, down):
        """A key press or release as the server's own input (XTest), taken
        in by the server, with its time stamp, when this returns."""
        _xtst.XTestFakeKeyEvent(self.handle, keycode, 1 if down else 0, 0)
        _x11.XSync(self.handle, 0)
