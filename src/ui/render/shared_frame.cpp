#include "ui/render/shared_frame.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <vector>
#endif

namespace shared_frame {

#ifdef GDK_WINDOWING_X11
namespace {

constexpr const char* KEY = "vantorel_shared_frame";

// An image in memory shared with the X server, and what putting it takes.
struct ShmImage {
    Display* display = nullptr;
    XShmSegmentInfo segment{};
    XImage* ximage = nullptr;
    GC gc = nullptr;
    cairo_surface_t* image = nullptr;
    // The request that last put the image, none before the first: until the server has
    // answered it or a later one, it may still read the pixels.
    unsigned long put_request = 0;

    ~ShmImage() {
        if (image)
            cairo_surface_destroy(image);
        if (ximage) {
            XShmDetach(display, &segment);
            ximage->data = nullptr;
            XDestroyImage(ximage);
        }
        if (segment.shmaddr && segment.shmaddr != reinterpret_cast<char*>(-1))
            shmdt(segment.shmaddr);
        if (gc)
            XFreeGC(display, gc);
    }
};

// Pixels as cairo's RGB24 lays them out in memory on this machine.
bool visual_fits(const Visual* visual, const XImage* ximage) {
    const int one = 1;
    const int host_order = *reinterpret_cast<const char*>(&one) == 1 ? LSBFirst : MSBFirst;
    return visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
           visual->blue_mask == 0xFF && ximage->bits_per_pixel == 32 &&
           ximage->byte_order == host_order;
}

ShmImage* make(GdkWindow* window, int w, int h) {
    GdkDisplay* gdk_display = gdk_window_get_display(window);
    GdkVisual* gdk_visual = gdk_window_get_visual(window);
    if (!GDK_IS_X11_DISPLAY(gdk_display) || !GDK_IS_X11_VISUAL(gdk_visual) ||
        gdk_visual_get_depth(gdk_visual) != 24)
        return nullptr;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    if (!XShmQueryExtension(display))
        return nullptr;
    auto* shared = new ShmImage;
    shared->display = display;
    Visual* visual = gdk_x11_visual_get_xvisual(gdk_visual);
    shared->ximage = XShmCreateImage(display, visual, 24, ZPixmap, nullptr, &shared->segment, w, h);
    if (!shared->ximage || !visual_fits(visual, shared->ximage) ||
        shared->ximage->bytes_per_line != cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w)) {
        if (shared->ximage) {
            XDestroyImage(shared->ximage);
            shared->ximage = nullptr;
        }
        delete shared;
        return nullptr;
    }
    const size_t bytes = static_cast<size_t>(shared->ximage->bytes_per_line) * h;
    shared->segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shared->segment.shmid >= 0) {
        shared->segment.shmaddr = static_cast<char*>(shmat(shared->segment.shmid, nullptr, 0));
        shared->segment.readOnly = True;
    }
    bool attached = false;
    if (shared->segment.shmid >= 0 && shared->segment.shmaddr != reinterpret_cast<char*>(-1)) {
        shared->ximage->data = shared->segment.shmaddr;
        // A server on another machine refuses the segment.
        gdk_x11_display_error_trap_push(gdk_display);
        XShmAttach(display, &shared->segment);
        XSync(display, False);
        attached = gdk_x11_display_error_trap_pop(gdk_display) == 0;
    }
    // Gone with the last process that holds it, even if this one dies.
    if (shared->segment.shmid >= 0)
        shmctl(shared->segment.shmid, IPC_RMID, nullptr);
    if (!attached) {
        shared->ximage->data = nullptr;
        XDestroyImage(shared->ximage);
        shared->ximage = nullptr;
        delete shared;
        return nullptr;
    }
    shared->gc = XCreateGC(display, GDK_WINDOW_XID(window), 0, nullptr);
    shared->image = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(shared->segment.shmaddr), CAIRO_FORMAT_RGB24, w, h,
        shared->ximage->bytes_per_line);
    if (cairo_surface_status(shared->image) != CAIRO_STATUS_SUCCESS) {
        delete shared;
        return nullptr;
    }
    return shared;
}

// What a window keeps: its image, or that none can be shared, so that it is not asked again.
struct WindowShm {
    ShmImage* shared = nullptr;
    bool refused = false;
    ~WindowShm() { delete shared; }
};

WindowShm& shm_of(GdkWindow* window) {
    auto* kept = static_cast<WindowShm*>(g_object_get_data(G_OBJECT(window), KEY));
    if (!kept) {
        kept = new WindowShm;
        g_object_set_data_full(G_OBJECT(window), KEY, kept,
                               [](gpointer p) { delete static_cast<WindowShm*>(p); });
    }
    return *kept;
}

} // namespace

cairo_surface_t* image_for(GdkWindow* window, int w, int h) {
    if (!GDK_IS_X11_WINDOW(window) || w <= 0 || h <= 0)
        return nullptr;
    WindowShm& kept = shm_of(window);
    if (kept.refused)
        return nullptr;
    ShmImage* shared = kept.shared;
    if (shared && (cairo_image_surface_get_width(shared->image) < w ||
                   cairo_image_surface_get_height(shared->image) < h)) {
        // Its detach reaches the server after its last put, which is copied first.
        delete shared;
        shared = kept.shared = nullptr;
    }
    if (!shared) {
        shared = kept.shared = make(window, w, h);
        if (!shared) {
            kept.refused = true;
            return nullptr;
        }
    }
    // The server answers requests in order: once it has answered one after the put, it
    // has copied the pixels.
    if (LastKnownRequestProcessed(shared->display) < shared->put_request)
        XSync(shared->display, False);
    return shared->image;
}

void put(GdkWindow* window, const cairo_region_t* region, int x, int y, int scale) {
    auto* kept = static_cast<WindowShm*>(g_object_get_data(G_OBJECT(window), KEY));
    ShmImage* shared = kept ? kept->shared : nullptr;
    if (!shared)
        return;
    const int count = cairo_region_num_rectangles(region);
    std::vector<XRectangle> clip(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        clip[static_cast<size_t>(i)] = {static_cast<short>(r.x * scale),
                                        static_cast<short>(r.y * scale),
                                        static_cast<unsigned short>(r.width * scale),
                                        static_cast<unsigned short>(r.height * scale)};
    }
    cairo_rectangle_int_t extents;
    cairo_region_get_extents(region, &extents);
    // Refreshed between a resize and its layout, the charts may reach past the image, which
    // the server refuses with an error that ends the program. What lies past it lies past
    // the window as well (the image is as large as the window, its corner at the region's),
    // so none of it could be seen.
    const int width = std::min(extents.width * scale, shared->ximage->width);
    const int height = std::min(extents.height * scale, shared->ximage->height);
    if (width <= 0 || height <= 0)
        return;
    cairo_surface_flush(shared->image);
    XSetClipRectangles(shared->display, shared->gc, 0, 0, clip.data(), count, YXBanded);
    // The server says when it has copied the pixels: the toolkit reads that event with the
    // others and drops it, and the next frame knows it need not ask.
    XShmPutImage(shared->display, GDK_WINDOW_XID(window), shared->gc, shared->ximage, 0, 0, x, y,
                 static_cast<unsigned>(width), static_cast<unsigned>(height), True);
    shared->put_request = NextRequest(shared->display) - 1;
    XFlush(shared->display);
}

#else

cairo_surface_t* image_for(GdkWindow*, int, int) {
    return nullptr;
}

void put(GdkWindow*, const cairo_region_t*, int, int, int) {}

#endif

} // namespace shared_frame
