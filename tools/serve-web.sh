#!/bin/sh
# Serves build/web/ with the content types and the cross-origin isolation
# headers the threaded WebAssembly build needs, and prints the address.
# Usage: tools/serve-web.sh [--port N] [--lan] [--dir DIR] [--plain] [--log FILE]
#   --lan    listen on every interface (a phone in the same network) instead
#            of this machine only. Browsers give threads (SharedArrayBuffer)
#            only to secure origins: http://localhost is one, a LAN address
#            over plain http is not, so on a phone forward the port to the
#            phone's own localhost (adb reverse tcp:N tcp:N) or serve over https.
#   --plain  serve as a plain static server would: without the isolation
#            headers (to see what the page tells a player then).
#   --log    append one line per response to FILE: "METHOD PATH STATUS BYTES",
#            BYTES being what went over the wire for it: the status line and
#            headers and the body as sent (compressed where it was), so that a
#            304 counts too.
# Every response carries a validator (ETag and Last-Modified) and
# "Vary: Accept-Encoding"; a conditional request for an unchanged file gets
# 304. A file asked for with a version (?v=...) is the same bytes for ever,
# so it may be kept for a year without asking again; anything else is
# revalidated on each use.
set -eu
cd "$(dirname "$0")/.."
port=8080
host=127.0.0.1
dir=build/web
isolation=1
log=""
while [ $# -gt 0 ]; do
    case $1 in
    --port) port=$2; shift 2 ;;
    --lan) host=0.0.0.0; shift ;;
    --dir) dir=$2; shift 2 ;;
    --plain) isolation=0; shift ;;
    --log) log=$2; shift 2 ;;
    *) echo "serve-web: unknown argument '$1' (--port N, --lan, --dir DIR, --plain, --log FILE)" >&2; exit 2 ;;
    esac
done
case $port in *[!0-9]*|'') echo "serve-web: --port needs a number" >&2; exit 2 ;; esac
if [ ! -f "$dir/index.html" ]; then
    echo "serve-web: no $dir/index.html; run tools/build-web.sh first" >&2
    exit 1
fi
exec python3 - "$dir" "$host" "$port" "$isolation" "$log" <<'PY'
import email.utils, functools, http.server, os, socket, sys, threading, urllib.parse

root, host, port, isolation, log_path = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4] == "1", sys.argv[5]
log_lock = threading.Lock()


def validator(st, suffix=""):
    # Size and modification time name a version of the file, as common servers do;
    # the compressed copy is another representation, so another tag.
    return f'"{st.st_size:x}-{st.st_mtime_ns:x}{suffix}"'


def unchanged(headers, etag, mtime):
    match = headers.get("If-None-Match")
    if match is not None:
        tags = [t.strip() for t in match.split(",")]
        return "*" in tags or etag in tags or ("W/" + etag) in tags
    since = headers.get("If-Modified-Since")
    if since:
        try:
            return int(mtime) <= email.utils.parsedate_to_datetime(since).timestamp()
        except (TypeError, ValueError, IndexError, OverflowError):
            return False
    return False


class Handler(http.server.SimpleHTTPRequestHandler):
    # Keep-alive: each request of a page on a slow link would otherwise pay for a new connection.
    protocol_version = "HTTP/1.1"
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
        ".html": "text/html; charset=utf-8", ".webmanifest": "application/manifest+json",
        ".png": "image/png", "": "application/octet-stream",
    }

    def end_headers(self):
        if isolation:
            # Cross-origin isolation: required for shared WebAssembly memory.
            self.send_header("Cross-Origin-Opener-Policy", "same-origin")
            self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
            self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        query = urllib.parse.urlsplit(self.path).query
        versioned = any(k == "v" and v for k, v in urllib.parse.parse_qsl(query))
        self.send_header("Cache-Control", "public, max-age=31536000, immutable" if versioned else "no-cache")
        self.send_header("Vary", "Accept-Encoding")
        # The status line and headers as they will be written, with the blank line after them.
        self.head_bytes = sum(len(line) for line in getattr(self, "_headers_buffer", [])) + 2
        super().end_headers()

    def send_response(self, code, message=None):
        self.status = code
        super().send_response(code, message)

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            index = os.path.join(path, "index.html")
            if not os.path.isfile(index) or not urllib.parse.urlsplit(self.path).path.endswith("/"):
                return super().send_head()
            path = index
        if not os.path.isfile(path):
            return super().send_head()
        # A file compressed beside it (tools/build-web.sh makes NAME.gz) goes
        # out compressed to a browser that accepts it.
        gz = path + ".gz"
        send = path
        if ("gzip" in self.headers.get("Accept-Encoding", "") and os.path.isfile(gz)
                and os.path.getmtime(gz) >= os.path.getmtime(path)):
            send = gz
        try:
            f = open(send, "rb")
        except OSError:
            self.send_error(404, "File not found")
            return None
        st = os.fstat(f.fileno())
        etag = validator(st, "-gz" if send == gz else "")
        if unchanged(self.headers, etag, st.st_mtime):
            f.close()
            self.send_response(304)
            self.send_header("ETag", etag)
            self.send_header("Last-Modified", self.date_time_string(st.st_mtime))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        if send == gz:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(st.st_size))
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", self.date_time_string(st.st_mtime))
        self.end_headers()
        self.body_bytes = st.st_size if self.command != "HEAD" else 0
        return f

    def handle_one_request(self):
        self.status, self.body_bytes, self.head_bytes = None, 0, 0
        super().handle_one_request()
        if log_path and self.status is not None:
            with log_lock, open(log_path, "a") as out:
                out.write(f"{self.command} {self.path} {self.status} {self.head_bytes + self.body_bytes}\n")

    def log_message(self, fmt, *args):
        pass


server = http.server.ThreadingHTTPServer((host, port), functools.partial(Handler, directory=root))
server.daemon_threads = True
port = server.server_address[1]
print(f"Serving {root} on http://localhost:{port}/", flush=True)
if host == "0.0.0.0":
    try:
        addresses = sorted({a[4][0] for a in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET)
                            if not a[4][0].startswith("127.")})
    except OSError:
        addresses = []
    for a in addresses:
        print(f"On a phone in the same network: http://{a}:{port}/", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
