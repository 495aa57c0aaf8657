#!/usr/bin/env python3
"""Writes the level-file seeds of the level reader's fuzzer into
seeds/map/ beside this script: a small level with every list the shipped
levels leave empty (items, characters, buttons of a wall and a door), and
two damaged copies of shipped level 1. The team seeds in seeds/team/ were
written by team_save: the party on level 1's start square, and beside the
stairs of level 0."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def values(*numbers):
    return b''.join(struct.pack('<I', n & 0xFFFFFFFF) for n in numbers)


def text(s):
    return values(len(s)) + s.encode()


def item(uid, name, weight):
    return values(uid, 28) + text(name) + values(weight)


def items(*entries):
    return values(len(entries)) + b''.join(entries)


def buttons(count):
    return values(count) + b''.join(values(8, n, 30, 1, 1) for n in range(count))


# A 3 x 1 level: ground with items in two quarters, a wall with a button
# and an item, a door with a button and items; two characters.
ground = values(0, 1, 0) + items(item(1, 'axe', 12)) + items() + items() + \
    items(item(2, '', -3), item(3, 'rope', 1))
wall = values(1, 2, 20, 1, 1, 0) + buttons(1) + items(item(4, 'key', 0))
door = values(3, 3, 19, 0, 4, 0, 1) + buttons(2) + items() + items(item(5, 'gem', 2)) + \
    items() + items()
characters = values(2) + values(9, 0) + text('bob') + values(10, 0) + text('')
lists = text('lists') + values(0, 3, 1, 0, 0, 1) + values(0, 1, 3) + \
    values(1) + ground + values(1) + wall + values(1) + door + characters

with open(os.path.join(ROOT, 'data', 'maps', 'level1.map'), 'rb') as f:
    level1 = f.read()
stairs_record = 214
cut_in_the_stairs = level1[:stairs_record + 10]
huge_character_count = level1[:-4] + values(0xFFFFFFFF)

os.makedirs(os.path.join(HERE, 'seeds', 'map'), exist_ok=True)
for name, data in (('lists.map', lists), ('cut_in_the_stairs.map', cut_in_the_stairs),
                   ('huge_character_count.map', huge_character_count)):
    with open(os.path.join(HERE, 'seeds', 'map', name), 'wb') as f:
        f.write(data)
