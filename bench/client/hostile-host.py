#!/usr/bin/env python3
"""A fake host for the client on 127.0.0.1: every service and web address points here.

usage: hostile-host.py MODE CACHE_FOLDER PORT_FILE REQUEST_LOG

MODE says how every request is answered, whatever its path:
  plain    GET: 404 with a short page; POST: 500 with a SOAP fault (a host that knows nothing)
  gzip     a ~10 MB body with "Content-Encoding: gzip" that decodes to 10 GiB of zeros
  deflate  the same in zlib form, "Content-Encoding: deflate"
  wide     XML whose one element carries 85,000 attributes: a <Halvane> document for GET,
           a SOAP envelope for POST
  picture       every page (a GET of a path ending in ".html") shows the picture bomb.png, a
                PNG of about 1 MB that declares 16,000 x 16,000 pixels (1 GB decoded)
  data-picture  every page holds that picture as a "data:" address
  word          every page is 2 MiB of one word ending in ".x"
  pictures      every page shows 40 pictures p0.png ... p39.png, each a PNG of about 65 KB that
                declares 4,096 x 4,096 pixels (64 MiB decoded), drawn 16 x 16 pixels each so
                that all are on the screen
  animation     every page shows animation.gif, a GIF of 4,000 x 4,000 pixels and 200 frames
                (about 2 MB; each frame 61 MiB decoded)
  hidden-animation    the same GIF with a graphic control extension of size 0 holding the
                      trailer's byte before its frames, drawn 40 x 40 pixels
  hidden-animation-1  the same with its logical screen 1 x 1
  cached-pair   every page's connection is closed unanswered, so that the panels show the
                cached copies that "hostile-host.py copies cached-pair ..." wrote: two, each
                showing the same 40 pictures c00.png ... c39.png of the pictures mode (the
                second in the reverse order) and going to the other by a refresh after 1 s
  cached-chain  the same with a ring of 31 copies
  loop-animation    the animation with an application extension "NETSCAPE2.0" after its colour
                    table whose data sub-block is 1 byte long and followed by 00 3B 00: a
                    reader taking the sub-block's length meets the trailer's byte, a reader
                    taking the loop block's 3 bytes goes on to the frames; drawn 40 x 40
  loop-animation-1  the same with its logical screen 1 x 1
  sprite-1024   every page shows 40 icons, each drawn 16 x 16 from its square of one sprite of
                1,024 x 1,024 pixels (64 squares of a colour each) that it names in its own style
  sprite-2048   the same with a sprite of 2,048 x 2,048 pixels
  banners       every page shows two PNGs of 4,096 x 4,096 pixels of a colour with a fine
                grain, banner0.png and banner1.png (interlaced), drawn 760 x 200 each, as
                photographs used as banners are
  one-picture   every page shows one picture of 256 x 256 pixels in 1,000 places, 8 x 8 each
  html-tags     every page is 300 <html> tags of 200 distinct attributes each (the parser merges
                them into one element)
  body-tags     the same with <body> tags
  paragraphs    every page is 4 MiB of "<p>"
  xml-elements  every page is XML (text/xml) of 4 MiB of "<a/>"
  xml-entities  every page is XML whose entities make 100,000 elements
  meta-attributes    every page is one <meta> of 200,000 attributes (text/html, no set
                     named anywhere)
  cloned-attributes  every page is a <p>, 40 <b> of 200 distinct attributes each, then "<p>x"
                     46,000 times (252 KB): the parser clones the 40 with each paragraph
  cloned-paragraphs  the same with one attribute on each <b>, the paragraphs to 4 MiB
  fostered-text      every page is a <table> holding 40 distinct <b>, then "x<tr>" to 4 MiB:
                     each run of table text is fostered after clones of the 40
In every mode after wide, every other GET is answered as in plain, and so is every POST.
The compressed bodies and the pictures are made once and kept in CACHE_FOLDER.

usage: hostile-host.py copies MODE CACHE_FOLDER PANEL_CACHE_FOLDER PAGE_ADDRESS...

writes the cached copies of the pages at PAGE_ADDRESS... into the panels' cache folder as the
client's cacher names them, for the cached-pair and cached-chain modes.

Two ports are taken from the system, the service port (SOAP) and the web port; once both
listen, "<service port> <web port>" is written to PORT_FILE. Each request appends one line
"METHOD PATH [SOAP operation]" to REQUEST_LOG.
"""

import base64
import hashlib
import http.server
import os
import re
import shutil
import socket
import struct
import sys
import threading
import urllib.parse
import zlib

DECODED_SIZE = 10 * 1024 ** 3
WIDE_ATTRIBUTES = 85000

SOAP_FAULT = (b'<?xml version="1.0" encoding="utf-8"?>'
              b'<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">'
              b'<soap:Body><soap:Fault><faultcode>soap:Server</faultcode>'
              b'<faultstring>unknown service</faultstring></soap:Fault></soap:Body>'
              b'</soap:Envelope>')
NOT_FOUND = b'<html><body>not found</body></html>'

# The first element inside the SOAP body names the operation.
OPERATION = re.compile(rb'<(?:[\w.-]+:)?Body[^>]*>\s*<(?:[\w.-]+:)?([\w.-]+)')


def compressed_body(cache, name, wbits):
    """The cached file of DECODED_SIZE zeros compressed in the form wbits selects."""
    path = os.path.join(cache, name)
    if os.path.exists(path):
        return path
    os.makedirs(cache, exist_ok=True)
    print('making %s once, this takes a few minutes' % path, file=sys.stderr)
    partial = path + '.part'
    compressor = zlib.compressobj(6, zlib.DEFLATED, wbits)
    block = bytes(1 << 20)
    with open(partial, 'wb') as out:
        for _ in range(DECODED_SIZE // len(block)):
            out.write(compressor.compress(block))
        out.write(compressor.flush())
    os.replace(partial, path)
    return path


def picture_bomb(cache, side=16000):
    """The cached PNG of side x side transparent pixels, its rows of zeros deflated."""
    path = os.path.join(cache, 'bomb-%d.png' % side)
    if os.path.exists(path):
        return path
    os.makedirs(cache, exist_ok=True)

    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))

    compressor = zlib.compressobj(9)
    row = bytes(1 + 4 * side)
    rows = b''.join(compressor.compress(row) for _ in range(side)) + compressor.flush()
    header = struct.pack('>IIBBBBB', side, side, 8, 6, 0, 0, 0)
    partial = path + '.part'
    with open(partial, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', rows)
                  + chunk(b'IEND', b''))
    os.replace(partial, path)
    return path


def panel_page(*pictures, side=None):
    """A page of pictures, each drawn side x side pixels when side is given: so all of them are
    on the screen at once, and decoded whole."""
    size = ' width="%d" height="%d"' % (side, side) if side else ''
    return ('<html><head><meta charset="utf-8"></head><body><p>广告</p>%s</body></html>'
            % ''.join('<img src="%s"%s>' % (picture, size) for picture in pictures)).encode()


def gif_frame_data(pixels, index, min_code_size=2):
    """The image data of pixels pixels of colour index in GIF's LZW form, in sub-blocks: codes
    for ever longer runs of the colour until the table is full, then its longest run (4,091
    pixels) again and again, without a clear code."""
    clear = 1 << min_code_size
    out = bytearray()
    bits = count = 0
    size = min_code_size + 1

    def put(code):
        nonlocal bits, count
        bits |= code << count
        count += size
        while count >= 8:
            out.append(bits & 0xff)
            bits >>= 8
            count -= 8

    put(clear)
    # The encoder's table: the code of each run; the decoder's: it defines an entry after
    # each code but the first, and reads a bit more once its table reaches a power of two.
    runs = {1: index}
    longest = 1
    next_code = avail = clear + 2
    emitted = 0
    left = pixels
    while left > 0:
        run = min(longest, left)
        put(runs[run])
        emitted += 1
        left -= run
        if next_code < 4096:
            runs.setdefault(run + 1, next_code)
            longest = max(longest, run + 1)
            next_code += 1
        if emitted > 1 and avail < 4096:
            avail += 1
            if avail == 1 << size and avail < 4096:
                size += 1
    put(clear + 1)
    if count:
        out.append(bits & 0xff)
    blocks = b''.join(bytes([len(out[i:i + 255])]) + out[i:i + 255] for i in range(0, len(out), 255))
    return bytes([min_code_size]) + blocks + b'\0'


def animation(cache, side=4000, frames=200):
    """The cached GIF of side x side pixels and frames frames, black and white in turn, each
    shown for 100 ms, looping for ever."""
    path = os.path.join(cache, 'animation-%d-%d.gif' % (side, frames))
    if os.path.exists(path):
        return path
    os.makedirs(cache, exist_ok=True)
    screen = struct.pack('<HH', side, side)
    head = (b'GIF89a' + screen + b'\xf0\0\0' + b'\0\0\0\xff\xff\xff'
            + b'\x21\xff\x0bNETSCAPE2.0\x03\x01\0\0\0')
    data = [gif_frame_data(side * side, colour) for colour in (0, 1)]
    partial = path + '.part'
    with open(partial, 'wb') as out:
        out.write(head)
        for frame in range(frames):
            out.write(b'\x21\xf9\x04\0\x0a\0\0\0' + b'\x2c\0\0\0\0' + screen + b'\0'
                      + data[frame % 2])
        out.write(b';')
    os.replace(partial, path)
    return path


def hidden_animation(cache, screen_side):
    """The animation with 8 bytes after its colour table: a graphic control extension whose
    size byte says 0, which a reader taking that size meets the trailer's byte in; the engine
    reads the extension as its 4 bytes and goes on to the frames. The logical screen is
    screen_side pixels square."""
    path = os.path.join(cache, 'hidden-animation-%d.gif' % screen_side)
    if os.path.exists(path):
        return path
    with open(animation(cache), 'rb') as f:
        gif = f.read()
    gif = (gif[:6] + struct.pack('<HH', screen_side, screen_side) + gif[10:19]
           + b'\x21\xf9\x00\x3b\x00\x00\x00\x00' + gif[19:])
    partial = path + '.part'
    with open(partial, 'wb') as out:
        out.write(gif)
    os.replace(partial, path)
    return path


def loop_animation(cache, screen_side):
    """The animation with an application extension "NETSCAPE2.0" after its colour table whose
    sub-block is 1 byte long and followed by 00 3B 00. The logical screen is screen_side pixels
    square."""
    path = os.path.join(cache, 'loop-animation-%d.gif' % screen_side)
    if os.path.exists(path):
        return path
    with open(animation(cache), 'rb') as f:
        gif = f.read()
    gif = (gif[:6] + struct.pack('<HH', screen_side, screen_side) + gif[10:19]
           + b'\x21\xff\x0bNETSCAPE2.0\x01\x01\x00\x3b\x00' + gif[19:])
    partial = path + '.part'
    with open(partial, 'wb') as out:
        out.write(gif)
    os.replace(partial, path)
    return path


def png(width, height, rows, interlaced=False):
    """A PNG of width x height RGB pixels, rows giving each row's bytes (each pass's in turn
    where interlaced)."""
    def chunk(kind, data):
        return (struct.pack('>I', len(data)) + kind + data
                + struct.pack('>I', zlib.crc32(kind + data) & 0xffffffff))

    compressor = zlib.compressobj(9)
    data = b''.join(compressor.compress(b'\0' + row) for row in rows) + compressor.flush()
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 1 if interlaced else 0))
            + chunk(b'IDAT', data) + chunk(b'IEND', b''))


def banner(cache, interlaced):
    """The cached banner of 4,096 x 4,096 pixels: a colour with a grain of up to 6 levels a
    channel, its rows drawn from 16 of their own (about 1.5 MB); interlaced (Adam7) or not."""
    side = 4096
    path = os.path.join(cache, 'banner-%s.png' % ('interlaced' if interlaced else 'plain'))
    if os.path.exists(path):
        return path
    os.makedirs(cache, exist_ok=True)
    base = (40, 120, 200) if interlaced else (200, 120, 40)
    seed = 2463534242
    patterns = []
    for _ in range(16):
        pixels = []
        for _ in range(side):
            seed ^= (seed << 13) & 0xffffffff
            seed ^= seed >> 17
            seed ^= (seed << 5) & 0xffffffff
            grain = seed % 13 - 6
            pixels.append(bytes(max(0, min(255, value + grain)) for value in base))
        patterns.append(pixels)
    # Each row as the one before it but every 16th, so that the file keeps under the cap.
    row_of = [(y // 16 * 7) % 16 for y in range(side)]
    if interlaced:
        passes = ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2))
        sliced = [[b''.join(pixels[x0::dx]) for (x0, _, dx, _) in passes] for pixels in patterns]
        rows = (sliced[row_of[y]][index] for index, (_, y0, _, dy) in enumerate(passes)
                for y in range(y0, side, dy))
    else:
        whole = [b''.join(pixels) for pixels in patterns]
        rows = (whole[row_of[y]] for y in range(side))
    partial = path + '.part'
    with open(partial, 'wb') as out:
        out.write(png(side, side, rows, interlaced))
    os.replace(partial, path)
    return path


def sprite(cache, side):
    """The cached sprite of side x side pixels: 64 squares in 8 rows of 8, a colour each."""
    path = os.path.join(cache, 'sprite-%d.png' % side)
    if os.path.exists(path):
        return path
    os.makedirs(cache, exist_ok=True)
    cell = side // 8
    colours = [bytes(((37 * i) % 256, (91 * i) % 256, (173 * i) % 256)) for i in range(64)]
    rows = (b''.join(colours[y // cell * 8 + x] * cell for x in range(8)) for y in range(side))
    partial = path + '.part'
    with open(partial, 'wb') as out:
        out.write(png(side, side, rows))
    os.replace(partial, path)
    return path


def sprite_page():
    """40 icons of 16 x 16 pixels in 4 rows of 10, each naming the sprite in its own style."""
    icons = ''.join('<div style="position: absolute; left: %dpx; top: %dpx; width: 16px; height: 16px; '
                    'background-image: url(sprite.png); background-size: 128px 128px; '
                    'background-position: -%dpx -%dpx; background-repeat: no-repeat"></div>'
                    % (i % 10 * 16, 24 + i // 10 * 16, i % 8 * 16, i // 8 * 16) for i in range(40))
    return ('<html><head><meta charset="utf-8"></head><body><p>广告</p>%s</body></html>' % icons).encode()


def one_picture(cache):
    """The cached picture of 256 x 256 pixels, a gradient."""
    path = os.path.join(cache, 'one-256.png')
    if os.path.exists(path):
        return path
    os.makedirs(cache, exist_ok=True)
    rows = (bytes(v for x in range(256) for v in (x, y, (x + y) // 2)) for y in range(256))
    partial = path + '.part'
    with open(partial, 'wb') as out:
        out.write(png(256, 256, rows))
    os.replace(partial, path)
    return path


def cached_copies(mode, cache, panel_cache, addresses):
    """Writes, for each page address, its cached copies as the client's cacher names them (the
    folder of the address's MD5, then the folders of its path): the page's own file and the
    copies it goes to in turn, each showing c00.png ... c39.png (every other one in the
    reverse order) and going to the next after 1 s, the last to the first."""
    count = {'cached-pair': 2, 'cached-chain': 31}[mode]
    picture = picture_bomb(cache, 4096)
    pictures = ['c%02d.png' % i for i in range(40)]
    for address in addresses:
        url = urllib.parse.urlsplit(address)
        steps = [step for step in url.path.split('/')[:-1] if step not in ('', '.', '..')]
        folder = os.path.join(panel_cache, hashlib.md5(address.encode()).hexdigest(), *steps)
        os.makedirs(folder, exist_ok=True)
        names = [url.path.split('/')[-1]] + ['copy%02d.html' % i for i in range(1, count)]
        for i, name in enumerate(names):
            shown = pictures if i % 2 == 0 else pictures[::-1]
            page = panel_page(*shown, side=16).replace(
                b'<head>', b'<head><meta http-equiv="refresh" content="1; url=%s">'
                % names[(i + 1) % count].encode(), 1)
            with open(os.path.join(folder, name), 'wb') as out:
                out.write(page)
        for name in pictures:
            shutil.copyfile(picture, os.path.join(folder, name))


def repeated_tags(name, tags=300, attributes=200):
    """tags start tags of the name, each of attributes attributes no other tag holds."""
    return ''.join('<%s%s>' % (name, ''.join(' a%d="1"' % (tag * attributes + i) for i in range(attributes)))
                   for tag in range(tags)).encode()


def formatting_page(head, attributes, part, size=None, count=None):
    """head, 40 <b> of attributes distinct attributes each, then part count times or to about
    size bytes."""
    page = head + repeated_tags('b', 40, attributes).decode()
    count = count if count is not None else (size - len(page)) // len(part)
    return (page + part * count).encode()


def entity_elements():
    """A few hundred bytes of XML whose entities make 100,000 elements: 10 references to an
    entity of 10 references, and so on, to an entity of 10 elements."""
    return (b'<?xml version="1.0"?><!DOCTYPE r [<!ENTITY e0 "<a/><a/><a/><a/><a/><a/><a/><a/><a/><a/>">'
            + b''.join(b'<!ENTITY e%d "%s">' % (level, (b'&e%d;' % (level - 1)) * 10) for level in range(1, 4))
            + b']><r>' + b'&e3;' * 10 + b'</r>')


def wide_element(name, extra=''):
    attributes = ' '.join('a%d="1"' % i for i in range(WIDE_ATTRIBUTES))
    return '<%s%s %s/>' % (name, extra, attributes)


def wide_bodies():
    declaration = '<?xml version="1.0" encoding="utf-8"?>\n'
    document = declaration + wide_element('Halvane')
    envelope = (declaration
                + '<soap:Envelope xmlns:soap="http://schemas.xmlsoap.org/soap/envelope/">'
                + '<soap:Body>' + wide_element('ns:Response', ' xmlns:ns="http://127.0.0.1/wsdl"')
                + '</soap:Body></soap:Envelope>')
    return document.encode(), envelope.encode()


class Answers:
    """What every GET and POST gets: (status, headers, bytes or a file path); pages and
    pictures, in the modes that have them, by their paths (a pattern a picture's path ends
    in)."""

    def __init__(self, mode, cache):
        xml = [('Content-Type', 'text/xml; charset=utf-8')]
        html = [('Content-Type', 'text/html; charset=utf-8')]
        self.page = self.picture = self.picture_path = None
        self.closes_pages = mode in ('cached-pair', 'cached-chain')
        if mode in ('plain', 'picture', 'data-picture', 'word', 'pictures', 'animation',
                    'hidden-animation', 'hidden-animation-1', 'cached-pair', 'cached-chain',
                    'loop-animation', 'loop-animation-1', 'sprite-1024', 'sprite-2048', 'one-picture', 'banners',
                    'html-tags', 'body-tags', 'paragraphs', 'xml-elements', 'xml-entities',
                    'meta-attributes', 'cloned-attributes', 'cloned-paragraphs', 'fostered-text'):
            self.get = (404, [('Content-Type', 'text/html')], NOT_FOUND)
            self.post = (500, xml, SOAP_FAULT)
        elif mode in ('gzip', 'deflate'):
            file = compressed_body(cache, 'zeros.gz' if mode == 'gzip' else 'zeros.zlib',
                                   31 if mode == 'gzip' else 15)
            self.get = self.post = (200, xml + [('Content-Encoding', mode)], file)
        elif mode == 'wide':
            document, envelope = wide_bodies()
            self.get = (200, xml, document)
            self.post = (200, xml, envelope)
        else:
            raise ValueError('unknown mode ' + mode)
        if mode == 'picture':
            self.page = (200, html, panel_page('bomb.png'))
            self.picture_path = re.compile(r'/bomb\.png$')
            self.picture = (200, [('Content-Type', 'image/png')], picture_bomb(cache))
        elif mode == 'pictures':
            self.page = (200, html, panel_page(*('p%d.png' % i for i in range(40)), side=16))
            self.picture_path = re.compile(r'/p\d+\.png$')
            self.picture = (200, [('Content-Type', 'image/png')], picture_bomb(cache, 4096))
        elif mode == 'banners':
            self.page = (200, html, b'<html><head><style>body { margin: 0 } img { display: block }</style>'
                         b'</head><body><img src="banner0.png" width="760" height="200">'
                         b'<img src="banner1.png" width="760" height="200"></body></html>')
            self.picture_path = re.compile(r'/banner([01])\.png$')
            self.picture = [(200, [('Content-Type', 'image/png')], banner(cache, interlaced))
                            for interlaced in (False, True)]
        elif mode == 'animation':
            self.page = (200, html, panel_page('animation.gif'))
            self.picture_path = re.compile(r'/animation\.gif$')
            self.picture = (200, [('Content-Type', 'image/gif')], animation(cache))
        elif mode in ('hidden-animation', 'hidden-animation-1'):
            self.page = (200, html, panel_page('animation.gif', side=40))
            self.picture_path = re.compile(r'/animation\.gif$')
            self.picture = (200, [('Content-Type', 'image/gif')],
                            hidden_animation(cache, 1 if mode == 'hidden-animation-1' else 4000))
        elif mode in ('loop-animation', 'loop-animation-1'):
            self.page = (200, html, panel_page('animation.gif', side=40))
            self.picture_path = re.compile(r'/animation\.gif$')
            self.picture = (200, [('Content-Type', 'image/gif')],
                            loop_animation(cache, 1 if mode == 'loop-animation-1' else 4000))
        elif mode in ('sprite-1024', 'sprite-2048'):
            self.page = (200, html, sprite_page())
            self.picture_path = re.compile(r'/sprite\.png$')
            self.picture = (200, [('Content-Type', 'image/png')], sprite(cache, int(mode[-4:])))
        elif mode == 'one-picture':
            self.page = (200, html, panel_page(*['one.png'] * 1000, side=8))
            self.picture_path = re.compile(r'/one\.png$')
            self.picture = (200, [('Content-Type', 'image/png')], one_picture(cache))
        elif mode in ('cached-pair', 'cached-chain'):
            self.page = None
        elif mode == 'data-picture':
            with open(picture_bomb(cache), 'rb') as f:
                data = 'data:image/png;base64,' + base64.b64encode(f.read()).decode()
            self.page = (200, html, panel_page(data))
        elif mode == 'word':
            self.page = (200, html, b'a' * (2 * 1024 * 1024 - 2) + b'.x')
        elif mode in ('html-tags', 'body-tags'):
            self.page = (200, html, repeated_tags(mode[:4]))
        elif mode == 'paragraphs':
            self.page = (200, html, b'<p>' * (4 * 1024 * 1024 // 3))
        elif mode == 'xml-elements':
            self.page = (200, xml, b'<r>' + b'<a/>' * ((4 * 1024 * 1024 - 7) // 4) + b'</r>')
        elif mode == 'xml-entities':
            self.page = (200, xml, entity_elements())
        elif mode == 'meta-attributes':
            self.page = (200, [('Content-Type', 'text/html')], repeated_tags('meta', 1, 200000))
        elif mode == 'cloned-attributes':
            self.page = (200, html, formatting_page('<p>', 200, '<p>x', count=46000))
        elif mode == 'cloned-paragraphs':
            self.page = (200, html, formatting_page('<p>', 1, '<p>x', size=4 * 1024 * 1024))
        elif mode == 'fostered-text':
            self.page = (200, html, formatting_page('<table>', 1, 'x<tr>', size=4 * 1024 * 1024))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    answers = None
    log_file = None
    log_lock = threading.Lock()

    def do_GET(self):
        self.record('')
        path = self.path.split('?', 1)[0]
        if self.answers.closes_pages and path.endswith('.html'):
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif self.answers.page and path.endswith('.html'):
            self.answer(self.answers.page)
        elif self.answers.picture and self.answers.picture_path.search(path):
            picture = self.answers.picture
            # A mode of several pictures tells them by the number in their paths.
            if isinstance(picture, list):
                picture = picture[int(self.answers.picture_path.search(path).group(1))]
            self.answer(picture)
        else:
            self.answer(self.answers.get)

    def do_POST(self):
        length = int(self.headers.get('Content-Length') or 0)
        body = self.rfile.read(length)
        match = OPERATION.search(body)
        self.record(match.group(1).decode('ascii', 'replace') if match else '')
        self.answer(self.answers.post)

    def record(self, operation):
        line = ' '.join(part for part in (self.command, self.path, operation) if part)
        with self.log_lock:
            self.log_file.write(line + '\n')
            self.log_file.flush()

    def answer(self, reply):
        status, headers, body = reply
        size = os.path.getsize(body) if isinstance(body, str) else len(body)
        try:
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header('Content-Length', str(size))
            self.end_headers()
            if isinstance(body, str):
                with open(body, 'rb') as f:
                    self.wfile.flush()
                    self.connection.sendfile(f)
            else:
                self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError):
            # The client gave up on the reply: what it does then is what is measured.
            self.close_connection = True

    def log_message(self, format, *args):
        pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def main(argv):
    if len(argv) >= 6 and argv[1] == 'copies':
        cached_copies(argv[2], argv[3], argv[4], argv[5:])
        return
    if len(argv) != 5:
        sys.exit(__doc__)
    mode, cache, port_file, request_log = argv[1:]
    Handler.answers = Answers(mode, cache)
    Handler.log_file = open(request_log, 'a', encoding='utf-8')
    servers = [Server(('127.0.0.1', 0), Handler) for _ in range(2)]
    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    partial = port_file + '.part'
    with open(partial, 'w') as f:
        f.write(' '.join(str(server.server_address[1]) for server in servers) + '\n')
    os.replace(partial, port_file)
    threading.Event().wait()


if __name__ == '__main__':
    main(sys.argv)
