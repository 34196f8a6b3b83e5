"""The accessibility tree as the end-to-end checks read it."""


def walk(node):
    """The node and every node below it, depth first."""
    yield node
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            yield from walk(child)
