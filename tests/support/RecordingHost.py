"""What the fake SOAP hosts of the tests and benchmarks share: a handler that logs each request
and answers it whole, and a server on 127.0.0.1 that writes the port it took once it listens."""

import http.server
import json
import os
import re
import sys
import threading
from xml.sax.saxutils import escape

# The operation a SOAP request names: the first element of its body.
OPERATION = re.compile(rb'<(?:[\w.-]+:)?Body[^>]*>\s*<(?:[\w.-]+:)?([\w.-]+)')
ENVELOPE = ('<?xml version="1.0" encoding="utf-8"?>'
            '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">'
            '<soap:Body><ns:%sResponse xmlns:ns="http://127.0.0.1/wsdl"><return>%s</return>'
            '</ns:%sResponse></soap:Body></soap:Envelope>')
FAULT = ('<?xml version="1.0" encoding="utf-8"?>'
         '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">'
         '<soap:Body><soap:Fault><faultcode>soap:Server</faultcode>'
         '<faultstring>unknown service</faultstring></soap:Fault></soap:Body></soap:Envelope>')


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

    def answer_value(self, operation, value):
        """Answers a SOAP operation with value as the JSON text the services return."""
        text = escape(json.dumps(value, ensure_ascii=False))
        self.answer(200, 'text/xml; charset=utf-8', (ENVELOPE % (operation, text, operation)).encode())

    def answer_fault(self):
        """Answers an operation the host does not know."""
        self.answer(500, 'text/xml; charset=utf-8', FAULT.encode())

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
