// Checks the API's OpenAPI document with a real OpenAPI validator and the
// rules we hold it to, then (optionally) answers seen from the server
// against the document: each status must be listed for its operation, and
// each JSON body must fit the listed schema.
//
//   node check-openapi.mjs DOCUMENT.json [ANSWERS.jsonl]
//
// ANSWERS.jsonl: one answer a line, {"method", "path", "status", "body"}
// (body: the parsed JSON, or null when the answer had none).
import SwaggerParser from '@apidevtools/swagger-parser';
import Ajv from 'ajv';
import { readFileSync } from 'node:fs';

const [documentPath, answersPath] = process.argv.slice(2);
if (!documentPath) {
  console.error('usage: node check-openapi.mjs DOCUMENT.json [ANSWERS.jsonl]');
  process.exit(2);
}

const problems = [];
const text = readFileSync(documentPath, 'utf8');

// The validator checks the document against the OpenAPI schema and every $ref.
try {
  await SwaggerParser.validate(JSON.parse(text));
} catch (error) {
  problems.push(`the OpenAPI validator refuses the document: ${error.message}`);
}

const document = await SwaggerParser.dereference(JSON.parse(text));
const methods = ['get', 'put', 'post', 'delete', 'patch', 'head', 'options'];

// Our own rules: what an outside program needs besides validity.
if (!Array.isArray(document.servers) || document.servers.length === 0)
  problems.push('the document names no servers');
if (!document.info?.license?.name) problems.push('the document has no info.license');
const operationIds = new Set();
for (const [path, item] of Object.entries(document.paths ?? {})) {
  for (const method of methods.filter((m) => item[m])) {
    const operation = item[method];
    const where = `${method.toUpperCase()} ${path}`;
    if (!operation.operationId) problems.push(`${where} has no operationId`);
    else if (operationIds.has(operation.operationId))
      problems.push(`${where} repeats the operationId ${operation.operationId}`);
    operationIds.add(operation.operationId);
    for (const [status, response] of Object.entries(operation.responses ?? {})) {
      if (status === '204') continue;
      if (!response.content?.['application/json']?.schema)
        problems.push(`${where} ${status} gives no JSON schema for its body`);
    }
  }
}

// The operation a method and a concrete path fall on.
const templates = Object.keys(document.paths ?? {}).map((template) => ({
  template,
  pattern: new RegExp(
    '^' + template.replace(/[.*+?^$()|[\]\\]/g, '\\$&').replace(/\{[^}]+\}/g, '[^/]+') + '$'),
}));
function operationOf(method, path) {
  const found = templates.find(({ pattern }) => pattern.test(path));
  if (!found) return { template: null, operation: null };
  const item = document.paths[found.template];
  const wanted = method === 'HEAD' && !item.head ? 'get' : method.toLowerCase();
  return { template: found.template, operation: item[wanted] ?? null };
}

let checked = 0;
if (answersPath) {
  const ajv = new Ajv({ strict: false, allErrors: true });
  const validators = new Map();
  const lines = readFileSync(answersPath, 'utf8').split('\n').filter((line) => line.trim());
  for (const line of lines) {
    const answer = JSON.parse(line);
    const where = `${answer.method} ${answer.path} -> ${answer.status}`;
    if (answer.method === 'OPTIONS') continue; // answered for every path, no operation
    const { template, operation } = operationOf(answer.method, answer.path);
    if (!template || !operation) {
      // A path or method no route has: 404 and 405 say so, as the document's
      // description tells; nothing else may be answered there.
      if (![404, 405].includes(answer.status))
        problems.push(`${where}: no operation, and not 404 or 405`);
      continue;
    }
    ++checked;
    const response = operation.responses?.[String(answer.status)] ?? operation.responses?.default;
    if (!response) {
      problems.push(`${where}: the document does not list ${answer.status} for ` +
        `${answer.method} ${template}`);
      continue;
    }
    const schema = response.content?.['application/json']?.schema;
    if (!schema || answer.body === null || answer.method === 'HEAD') continue;
    const key = `${template} ${answer.method} ${answer.status}`;
    if (!validators.has(key)) validators.set(key, ajv.compile(schema));
    const validate = validators.get(key);
    if (!validate(answer.body))
      problems.push(`${where}: the body does not fit the document's schema: ` +
        ajv.errorsText(validate.errors) + ` in ${JSON.stringify(answer.body).slice(0, 300)}`);
  }
}

for (const problem of problems) console.error(problem);
if (problems.length > 0) process.exit(1);
console.log(`the document is valid${answersPath ? `; ${checked} answers fit it` : ''}`);
