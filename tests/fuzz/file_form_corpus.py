#!/usr/bin/env python3
"""Writes corpus/file_form: forms made by zstd's command, as a publisher
makes them, each behind the fuzzer's four bytes of choices and entry size.
The patches are against the fuzzer's base, made here the same way."""
import os
import struct
import subprocess
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, 'corpus', 'file_form')
base = b''.join(b'%05d the base of the fuzzed patches\n' % i for i in range(2000))
new = bytearray(base)
new[1000:1010] = b'CHANGED!!!'
new = bytes(new[:30000]) + b'an inserted line\n' + bytes(new[30000:]) + b'the end\n'


def zstd(*options, data=None):
    return subprocess.run(['zstd', '-qq', '-c', *options], input=data, stdout=subprocess.PIPE, check=True).stdout


def put(name, choices, size, frame):
    with open(os.path.join(corpus, name), 'wb') as out:
        out.write(bytes([choices]) + struct.pack('<I', size)[:3] + frame)


os.makedirs(corpus, exist_ok=True)
with tempfile.TemporaryDirectory() as work:
    base_path, new_path = os.path.join(work, 'base'), os.path.join(work, 'new')
    with open(base_path, 'wb') as out:
        out.write(base)
    with open(new_path, 'wb') as out:
        out.write(new)
    put('compressed', 0x10, len(new), zstd('-19', new_path))
    put('compressed-no-size', 0x02, len(new), zstd('-19', data=new))
    put('compressed-no-checksum', 0x00, len(new), zstd('-3', '--no-check', new_path))
    put('patch', 0x21, len(new), zstd('-19', '--patch-from=' + base_path, new_path))
    put('patch-long', 0x01, len(new), zstd('-19', '--long=27', '--patch-from=' + base_path, new_path))
    put('empty-file', 0x00, 0, zstd('-19', '--stream-size=0', data=b''))
    put('too-long', 0x04, len(new) - 100, zstd('-3', data=new))
