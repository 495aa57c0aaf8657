"""How a case ends: a failure with its reason, or a skip."""


class Failure(Exception):
    pass


class Skip(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)
