#!/bin/sh
# Serves build/web/ with the content types and the cross-origin isolation
# headers the threaded WebAssembly build needs, and prints the address.
# Usage: tools/serve-web.sh [--port N] [--lan] [--dir DIR]
#   --lan   listen on every interface (a phone in the same network) instead
#           of this machine only. Browsers give threads (SharedArrayBuffer)
#           only to secure origins: http://localhost is one, a LAN address
#           over plain http is not, so on a phone forward the port to the
#           phone's own localhost (adb reverse tcp:N tcp:N) or serve over https.
set -eu
cd "$(dirname "$0")/.."
port=8080
host=127.0.0.1
dir=build/web
while [ $# -gt 0 ]; do
    case $1 in
    --port) port=$2; shift 2 ;;
    --lan) host=0.0.0.0; shift ;;
    --dir) dir=$2; shift 2 ;;
    *) echo "serve-web: unknown argument '$1' (--port N, --lan, --dir DIR)" >&2; exit 2 ;;
    esac
done
case $port in *[!0-9]*|'') echo "serve-web: --port needs a number" >&2; exit 2 ;; esac
if [ ! -f "$dir/index.html" ]; then
    echo "serve-web: no $dir/index.html; run tools/build-web.sh first" >&2
    exit 1
fi
exec python3 - "$dir" "$host" "$port" <<'PY'
import functools, http.server, os, socket, sys

root, host, port = sys.argv[1], sys.argv[2], int(sys.argv[3])

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm", ".js": "text/javascript", ".data": "application/octet-stream",
        ".html": "text/html; charset=utf-8", "": "application/octet-stream",
    }

    def end_headers(self):
        # Cross-origin isolation: required for shared WebAssembly memory.
        self.send_header("Cross-Origin-Opener-Policy", "same-origin")
        self.send_header("Cross-Origin-Embedder-Policy", "require-corp")
        self.send_header("Cross-Origin-Resource-Policy", "same-origin")
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        # A file compressed beside it (tools/build-web.sh makes NAME.gz) goes
        # out compressed to a browser that accepts it.
        path = self.translate_path(self.path)
        gz = path + ".gz"
        if ("gzip" in self.headers.get("Accept-Encoding", "") and os.path.isfile(path)
                and os.path.isfile(gz) and os.path.getmtime(gz) >= os.path.getmtime(path)):
            f = open(gz, "rb")
            self.send_response(200)
            self.send_header("Content-Type", self.guess_type(path))
            self.send_header("Content-Encoding", "gzip")
            self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
            self.end_headers()
            return f
        return super().send_head()

    def log_message(self, fmt, *args):
        pass

server = http.server.ThreadingHTTPServer((host, port), functools.partial(Handler, directory=root))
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
