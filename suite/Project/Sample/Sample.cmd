; The debugger runs this batch file once the project's program is loaded.
