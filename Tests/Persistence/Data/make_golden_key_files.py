#!/usr/bin/env python3
"""Writes the golden key files that KeyStoreTests must keep loading.

An implementation of the key-file format of its own (not the plugin's code), run once; its output is
committed. Re-running it gives the same bytes: the salt and the login id are fixed here.
"""
import hashlib
import struct
from pathlib import Path

from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

LOGIN_ID = "0123456789abcdef0123456789abcdef"
SALT_GUID = (0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00)  # FGuid words A, B, C, D

PROVIDERS = [
    ("anthropic_key.enc", b"OrvaneAI.KeyStore.Anthropic.v1", b"ANTK", "sk-ant-golden-key-0001"),
    ("openai_key.enc", b"OrvaneAI.KeyStore.OpenAI.v1", b"OAIK", "sk-openai-golden-key-\u00e9\u4e2d-0002"),
    ("minimax_key.enc", b"OrvaneAI.KeyStore.MiniMax.v1", b"MMXK", "minimax-golden-key-0003-with-a-longer-tail"),
]


def derive_key(label: bytes, salt: bytes) -> bytes:
    login = LOGIN_ID.encode("utf-8")
    chunks = [hashlib.sha1(bytes([counter]) + label + login + salt).digest()[:16] for counter in (1, 2)]
    return chunks[0] + chunks[1]


def key_file(label: bytes, marker: bytes, key: str) -> bytes:
    salt = b"".join(struct.pack("<I", word) for word in SALT_GUID)
    plain = marker + key.encode("utf-8")
    padding = 16 - (len(plain) % 16)
    plain += bytes([padding]) * padding
    encryptor = Cipher(algorithms.AES(derive_key(label, salt)), modes.ECB()).encryptor()
    return b"ZRQ1" + salt + encryptor.update(plain) + encryptor.finalize()


if __name__ == "__main__":
    folder = Path(__file__).resolve().parent / "GoldenKeys"
    folder.mkdir(exist_ok=True)
    for file_name, label, marker, key in PROVIDERS:
        (folder / file_name).write_bytes(key_file(label, marker, key))
