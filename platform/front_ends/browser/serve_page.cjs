// A small static file server for the page, on 127.0.0.1 only:
//   node serve_page.cjs FOLDER [PORT]
// (port 0 picks a free one; the address is printed).  The test uses
// Serve_Page from here.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const Types = {
  '.html': 'text/html; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
};

function servePage(folder, port = 0) {
  const root = fs.realpathSync(folder);
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      response.writeHead(400).end();
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    // Only files inside the folder, never through a link out of it.
    const file = path.join(root, path.normalize(name));
    fs.realpath(file, (error, real) => {
      if (error || (real !== root && !real.startsWith(root + path.sep))) {
        response.writeHead(404).end();
        return;
      }
      fs.readFile(real, (readError, data) => {
        if (readError) {
          response.writeHead(404).end();
          return;
        }
        response.writeHead(200, {
          'Content-Type': Types[path.extname(real)] || 'application/octet-stream',
          'Cache-Control': 'no-cache',
        });
        response.end(data);
      });
    });
  });
  return new Promise((resolve, reject) => {
    server.on('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

module.exports = { servePage };

if (require.main === module) {
  const folder = process.argv[2];
  if (!folder) {
    console.error('usage: node serve_page.cjs FOLDER [PORT]');
    process.exit(2);
  }
  servePage(folder, Number(process.argv[3] || 8000)).then((server) => {
    console.log(`Serving ${folder} on http://127.0.0.1:${server.address().port}/ (Ctrl-C ends)`);
  }, (error) => {
    console.error(`serve_page: ${error.message}`);
    process.exit(1);
  });
}
