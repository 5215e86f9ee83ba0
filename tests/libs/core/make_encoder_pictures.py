#!/usr/bin/env python3
"""make_encoder_pictures.py FOLDER [many]

Writes pictures into FOLDER as Debian's encoders write them, from pictures of our own drawn here:
Pillow (python3-pil), ImageMagick, libjpeg-turbo's cjpeg and jpegtran, libwebp's cwebp,
img2webp and gif2webp, gifsicle and netpbm. A few of each kind, or with "many" every variant of
options below (the larger run). Animations show each frame for a minute, so that a panel shows
the first while it is looked at; they have at most 255 colours a frame and no partial
transparency, which a GIF keeps.
"""

import itertools
import os
import subprocess
import sys
import tempfile

from PIL import Image, ImageDraw

CONVERT = '/usr/bin/convert'


def drawing(size, mode='RGBA', seed=0):
    """A picture of gradients and shapes, half transparent at its edge where it has alpha."""
    width, height = size
    image = Image.new('RGBA', size)
    pixels = image.load()
    for y in range(height):
        for x in range(width):
            edge = min(x, y, width - 1 - x, height - 1 - y)
            alpha = 255 if edge > 3 else 64 * edge
            pixels[x, y] = ((x * 255 // width + seed * 40) % 256, y * 255 // height, (x + y) * 4 % 256, alpha)
    draw = ImageDraw.Draw(image)
    draw.ellipse((width // 4, height // 4, width * 3 // 4, height * 3 // 4), fill=(250, 200, 20, 255))
    draw.line((0, height - 1, width - 1, 0), fill=(20, 40, 200, 255), width=2)
    if mode == 'RGBA':
        return image
    return image.convert('RGB').convert(mode) if mode != 'RGB' else image.convert('RGB')


def flat(size, seed):
    """A frame of a few flat colours, fully opaque."""
    image = Image.new('RGB', size, ((seed * 70) % 256, 120, 200 - seed * 30))
    draw = ImageDraw.Draw(image)
    draw.rectangle((seed * 3, 2, seed * 3 + size[0] // 2, size[1] - 3), fill=(240, 240, 40))
    draw.ellipse((2, 2, 12, 12), fill=(10, 200, 10))
    return image


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main(folder, many):
    os.makedirs(folder, exist_ok=True)
    out = lambda name: os.path.join(folder, name)
    work = tempfile.mkdtemp()
    tmp = lambda name: os.path.join(work, name)
    sizes = [(48, 32), (17, 9)] if many else [(48, 32)]
    qualities = [30, 75, 95] if many else [85]
    for (w, h), quality in itertools.product(sizes, qualities):
        tag = '%dx%d-q%d' % (w, h, quality)
        rgba = drawing((w, h))
        rgb = drawing((w, h), 'RGB')
        rgba.save(tmp('rgba.png'))
        rgb.save(tmp('rgb.png'))
        rgb.save(tmp('rgb.ppm'))
        # GIF
        rgb.convert('P').save(out('gif87a-%s.gif' % tag))
        rgba.convert('P').save(out('gif89a-transparent-%s.gif' % tag), transparency=0)
        rgb.convert('P').save(out('gif-interlaced-%s.gif' % tag), interlace=True)
        frames = [flat((w, h), seed) for seed in range(3)]
        for i, frame in enumerate(frames):
            frame.convert('P', palette=Image.ADAPTIVE, colors=8 + i).save(tmp('f%d.gif' % i))
            frame.save(tmp('f%d.png' % i))
        run('gifsicle', '--delay', '6000', '--loopcount=forever', '--comment', 'ours', '-o',
            out('gif-local-tables-%s.gif' % tag), tmp('f0.gif'), tmp('f1.gif'), tmp('f2.gif'))
        run('gifsicle', '-O3', '--delay', '6000', '-o', out('gif-optimized-%s.gif' % tag),
            tmp('f0.gif'), tmp('f1.gif'), tmp('f2.gif'))
        with open(tmp('ext.bin'), 'wb') as f:
            f.write(b'data of our own')
        run('gifsicle', '--app-extension', 'OURAPP01', tmp('ext.bin'), '--extension', '1', tmp('ext.bin'),
            '-o', out('gif-extensions-%s.gif' % tag), tmp('f0.gif'))
        run(CONVERT, tmp('rgb.png'), '-colors', '64', out('gif-imagemagick-%s.gif' % tag))
        # PNG
        for mode in (['1', 'L', 'LA', 'P', 'RGB', 'RGBA', 'I;16'] if many else ['L', 'P', 'RGBA', 'I;16']):
            picture = drawing((w, h), 'RGBA').convert(mode) if mode != 'I;16' else drawing((w, h), 'L').convert('I;16')
            picture.save(out('png-%s-%s.png' % (mode.replace(';', ''), tag)))
        rgba.convert('P').save(out('png-palette-transparent-%s.png' % tag), transparency=0)
        run(CONVERT, tmp('rgba.png'), '-depth', '16', 'PNG64:' + out('png-16bit-alpha-%s.png' % tag))
        run(CONVERT, tmp('rgb.png'), '-depth', '16', 'PNG48:' + out('png-16bit-%s.png' % tag))
        with open(out('png-interlaced-%s.png' % tag), 'wb') as f:
            subprocess.run(['pnmtopng', '-interlace', tmp('rgb.ppm')], check=True, stdout=f, stderr=subprocess.DEVNULL)
        frames[0].save(out('apng-%s.png' % tag), save_all=True, append_images=frames[1:], duration=60000, loop=0)
        # JPEG
        options = [[], ['-progressive'], ['-arithmetic'], ['-restart', '1'], ['-grayscale']]
        if many:
            options += [['-optimize'], ['-sample', '1x1'], ['-dct', 'float'], ['-progressive', '-restart', '2B']]
        for option in options:
            name = 'jpeg-cjpeg%s-%s.jpg' % (''.join(o.strip('-') for o in option), tag)
            with open(out(name), 'wb') as f:
                subprocess.run(['cjpeg', '-quality', str(quality)] + option + [tmp('rgb.ppm')], check=True, stdout=f)
        with open(tmp('base.jpg'), 'wb') as f:
            subprocess.run(['cjpeg', '-quality', str(quality), tmp('rgb.ppm')], check=True, stdout=f)
        with open(out('jpeg-jpegtran-progressive-%s.jpg' % tag), 'wb') as f:
            subprocess.run(['jpegtran', '-progressive', tmp('base.jpg')], check=True, stdout=f)
        run(CONVERT, tmp('rgb.png'), '-quality', str(quality), '-colorspace', 'CMYK', out('jpeg-cmyk-%s.jpg' % tag))
        exif = Image.Exif()
        exif[0x0112] = 6
        rgb.save(out('jpeg-exif-orientation-%s.jpg' % tag), quality=quality, exif=exif)
        rgb.save(out('jpeg-pillow-%s.jpg' % tag), quality=quality, subsampling=0)
        # WebP
        run('cwebp', '-quiet', '-q', str(quality), tmp('rgb.png'), '-o', out('webp-lossy-%s.webp' % tag))
        run('cwebp', '-quiet', '-lossless', tmp('rgba.png'), '-o', out('webp-lossless-alpha-%s.webp' % tag))
        run('cwebp', '-quiet', '-q', str(quality), '-alpha_q', '100', tmp('rgba.png'), '-o', out('webp-lossy-alpha-%s.webp' % tag))
        run('img2webp', '-loop', '0', '-lossless', '-d', '60000', tmp('f0.png'), tmp('f1.png'), tmp('f2.png'),
            '-o', out('webp-animated-%s.webp' % tag))
        run('gifsicle', '--delay', '6000', '-o', tmp('anim.gif'), tmp('f0.gif'), tmp('f1.gif'))
        run('gif2webp', '-quiet', '-lossy', '-q', '100', tmp('anim.gif'), '-o', out('webp-gif2webp-%s.webp' % tag))
        # BMP
        rgb.save(out('bmp-pillow-24bit-%s.bmp' % tag))
        rgb.convert('P').save(out('bmp-pillow-8bit-%s.bmp' % tag))
        with open(out('bmp-os2-%s.bmp' % tag), 'wb') as f:
            subprocess.run(['ppmtobmp', '-os2', tmp('rgb.ppm')], check=True, stdout=f, stderr=subprocess.DEVNULL)
        run(CONVERT, tmp('rgb.png'), 'BMP3:' + out('bmp-imagemagick-v3-%s.bmp' % tag))
        run(CONVERT, tmp('rgba.png'), 'BMP:' + out('bmp-imagemagick-v5-%s.bmp' % tag))
        run(CONVERT, tmp('rgb.png'), 'BMP2:' + out('bmp-imagemagick-os2-%s.bmp' % tag))
        # ICO with PNG
        drawing((64, 64)).save(out('ico-pillow-%s.ico' % tag), sizes=[(16, 16), (32, 32), (64, 64)])
        drawing((256, 256)).save(tmp('big.png'))
        run(CONVERT, tmp('big.png'), '-define', 'icon:auto-resize=256,48,16', out('ico-imagemagick-%s.ico' % tag))


if __name__ == '__main__':
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    main(sys.argv[1], len(sys.argv) == 3 and sys.argv[2] == 'many')
