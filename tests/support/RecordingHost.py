"""What the fake SOAP hosts of the tests and benchmarks share: a handler that logs each request
and answers it whole, and a server on 127.0.0.1 that writes the port it took once it listens."""

import http.server
import os
import re
import sys
import threading

# The operation a SOAP request names: the first element of its body.
OPERATION = re.compile(rb'<(?:[\w.-]+:)?Body[^>]*>\s*<(?:[\w.-]+:)?([\w.-]+)')


class RecordingHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    log_file = None
    lock = threading.Lock()
    counts = {}

    def do_GET(self):
        self.record('')
        self.answer(404, 'text/html', b'<html><body>not found</body></html>')

    def posted(self):
        """The request's body."""
        return self.rfile.read(int(self.headers.get('Content-Length') or 0))

    @staticmethod
    def operation(body):
        """The SOAP operation a request's body names, empty for none."""
        match = OPERATION.search(body)
        return match.group(1).decode('ascii', 'replace') if match else ''

    def record(self, operation):
        """Logs the request; the number of requests of its operation so far, this one included."""
        line = ' '.join(part for part in (self.command, self.path, operation) if part)
        with self.lock:
            self.counts[operation] = self.counts.get(operation, 0) + 1
            self.log_file.write(line + '\n')
            self.log_file.flush()
            return self.counts[operation]

    def answer(self, status, content_type, body):
        try:
            self.send_response(status)
            self.send_header('Content-Type', content_type)
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def log_message(self, format, *args):
        pass


def serve(argv, handler, usage):
    """Serves handler until the process ends: argv is PORT_FILE REQUEST_LOG."""
    if len(argv) != 3:
        sys.exit(usage)
    port_file, request_log = argv[1:]
    handler.log_file = open(request_log, 'a', encoding='utf-8')
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    server.daemon_threads = True
    partial = port_file + '.part'
    with open(partial, 'w') as f:
        f.write('%d\n' % server.server_address[1])
    os.replace(partial, port_file)
    server.serve_forever()
