// Elements built from text. Every text, above all what a register holds,
// goes into the page as a text node or a property, never as HTML: a name
// such as <script>"'Хлеб shows as typed and runs nothing.

// el('td', {class: 'cell', dataset: {field: 'Prc'}}, 'text', child, ...)
export function el(tag, props = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(props)) {
    if (value === undefined || value === null || value === false) continue;
    if (name === 'class') node.className = value;
    else if (name === 'dataset') Object.assign(node.dataset, value);
    else if (name === 'on') {
      for (const [event, handler] of Object.entries(value)) node.addEventListener(event, handler);
    } else if (name === 'text') node.textContent = value;
    else node.setAttribute(name, value === true ? '' : String(value));
  }
  // append() makes a Text node of a string.
  for (const child of children) if (child !== undefined && child !== null) node.append(child);
  return node;
}

export function show(node, ...children) {
  node.replaceChildren(...children.filter((c) => c !== undefined && c !== null));
}

// A message line: 'error' or 'note'.
export function message(kind, text) {
  return el('p', {class: kind, role: kind === 'error' ? 'alert' : 'status', text});
}
