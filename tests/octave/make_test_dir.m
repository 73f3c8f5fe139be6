function [dir, cleanup] = make_test_dir()
  % A fresh folder for one test; removed when `cleanup` goes out of scope.
  dir = tempname();
  mkdir(dir);
  cleanup = onCleanup(@() confirm_recursive_rmdir(false) || rmdir(dir, 's'));
end
