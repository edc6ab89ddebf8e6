#!/usr/bin/python3
"""Serves an H.264 stream file over RTSP on loopback with GStreamer's RTSP server, looping it.

    rtsp_serve.py FILE [--address 127.0.0.1] [--port 0] [--path /stream.h264]

Prints "rtsp-serve ready url=rtsp://ADDRESS:PORT/PATH" once it listens (port 0: the system
chooses), logs every client that connects, and runs until it is stopped.
"""
import argparse
import sys

import gi

gi.require_version("Gst", "1.0")
gi.require_version("GstRtspServer", "1.0")
from gi.repository import GLib, Gst, GstRtspServer  # noqa: E402


def main():
    parser = argparse.ArgumentParser(
        prog="rtsp-serve", description=__doc__.strip().splitlines()[0],
        formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("file", nargs="?")
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--path", default="/stream.h264")
    parser.add_argument("--fps", type=int, default=25)
    args, unknown = parser.parse_known_args()
    # An option it does not take is named before a missing file is.
    if unknown:
        parser.error("unrecognized arguments: " + " ".join(unknown))
    if not args.file:
        parser.error("the stream file is needed")
    if not args.address.startswith("127."):
        print("rtsp-serve: only loopback addresses are served", file=sys.stderr)
        return 2

    Gst.init(None)
    server = GstRtspServer.RTSPServer()
    server.set_address(args.address)
    server.set_service(str(args.port))
    factory = GstRtspServer.RTSPMediaFactory()
    # multifilesrc loops the file; the parser gives the packetizer whole NAL units with
    # timestamps at the stream's rate.
    location = args.file.replace("\\", "\\\\").replace('"', '\\"')
    factory.set_launch(
        '( multifilesrc location="%s" loop=true caps="video/x-h264,stream-format=byte-stream" ! '
        "h264parse config-interval=-1 ! "
        "video/x-h264,framerate=%d/1 ! identity sync=true ! rtph264pay name=pay0 pt=96 config-interval=1 )"
        % (location, args.fps))
    factory.set_shared(True)
    server.get_mount_points().add_factory(args.path, factory)
    if server.attach(None) == 0:
        print("rtsp-serve: cannot listen", file=sys.stderr)
        return 1
    port = server.get_bound_port()

    def client_connected(_server, client):
        conn = client.get_connection()
        print("rtsp-serve client %s" % conn.get_ip(), flush=True)

    server.connect("client-connected", client_connected)
    print("rtsp-serve ready url=rtsp://%s:%d%s" % (args.address, port, args.path), flush=True)
    GLib.MainLoop().run()
    return 0


if __name__ == "__main__":
    sys.exit(main())
